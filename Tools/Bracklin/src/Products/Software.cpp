#include "Software.h"

void Software::InitializeNameMap() {}
