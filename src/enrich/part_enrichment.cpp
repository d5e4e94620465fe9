#include "enrich/part_enrichment.h"
