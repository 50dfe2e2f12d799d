// The biquad's unit tests on the module compiled as for a processor without
// SSE2: the per-frame cascades then design every frame alone, and must give
// the bits of the reference as the pair design does.
#undef __SSE2__
#include "biquad_unit_test.cpp"
