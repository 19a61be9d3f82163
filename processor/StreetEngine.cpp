#include "StreetEngine.h"
