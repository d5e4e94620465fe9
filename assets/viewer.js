// velk-layview viewer script.
