// The cases of real_test.cpp in the alternate-math build's types, in the same test program.
#define MORV_ALTMATH
#define MORV_REAL_SUITE RealAltmath
#include "platform/real_test.cpp"
