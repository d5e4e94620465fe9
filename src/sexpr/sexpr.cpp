#include "sexpr/sexpr.h"
