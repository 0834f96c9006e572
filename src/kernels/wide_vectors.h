// The AVX2 kernels apply their queued plane rotations (tqli, svdcmp) and the fused passes
// of tred2's accumulation with vectors of eight doubles on a processor that has AVX-512F
// and AVX-512VL, twice the multiplications per instruction of AVX2, and run tred2's
// one-thread reduction pass with that set's 32 registers; the same operations on every
// element, and so the same bits. This switch is
// for the tests, which check both widths against the plain loops on such a processor.
#pragma once

// True when this build has the wider code and the processor runs it.
bool wide_vectors_available();
// On by default; off, the AVX2 kernels keep to four doubles everywhere. Set it only while
// no kernel runs.
void set_wide_vectors(bool on);
