// Sines and cosines of many doubles at once: a reduction by pi/2 in three parts and short
// polynomials, two values per step with no branch. Within about an ulp of the library's for
// |x| below 2^19; beyond that (and for values that are not numbers) the library's own.
#pragma once

void sin_block(const double* x, double* out, int n);
void cos_block(const double* x, double* out, int n);

// The C library's single-precision sine (glibc's form with fused multiply-adds), bit for bit
// on every machine: one value, and many at once.
float sinf_exact(float x);
void sinf_block(const float* x, float* out, int n);
// The same in a chosen form, for tests: 0 one by one, 1 four at once (AVX2 and FMA), 2 eight
// at once (AVX-512); a form wider than sinf_widest_form() takes the widest.
int sinf_widest_form();
void sinf_block_in_form(int form, const float* x, float* out, int n);

// The C library's double sine (glibc's form with fused multiply-adds), bit for bit on every
// machine: one value, and many at once.
double sin_exact(double x);
void sin_block_exact(const double* x, double* out, int n);
