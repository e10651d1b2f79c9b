#include "platform/record.h"
