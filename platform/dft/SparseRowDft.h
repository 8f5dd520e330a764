// Real DFT of a row that holds only a few values, as a direct sum over them. Star kernels are
// thin rays: nearly every row of a kernel holds a handful of values (two per steep ray, a few
// more per flat one), and the direct sum over those costs a fraction of a full row transform.
//
// X(k) = Σ_i v_i · exp(−2πi·c_i·k / n) for the values v_i at columns c_i, eight outputs k0 + r
// at a time as exp(−2πi·c_i·k0 / n) · exp(−2πi·c_i·r / n): both factors come from one table of
// n roots, so no error accumulates along the row (one rounding per factor and product). The
// output is the row pack of IppiDft.h ([Re X0, Re X(n/2), Re X1, Im X1, ...]).

#ifndef STARFILTER_PLATFORM_DFT_SPARSEROWDFT_H
#define STARFILTER_PLATFORM_DFT_SPARSEROWDFT_H

namespace starfilter::dft {

class SparseRowDft {
 public:
  static constexpr int kMaxValues = 32;

  SparseRowDft() = default;
  SparseRowDft(const SparseRowDft&) = delete;
  SparseRowDft& operator=(const SparseRowDft&) = delete;
  ~SparseRowDft();

  // The table of roots for rows of even length n. False when memory could not be had.
  bool init(int n);

  // Writes the row pack of the row whose values are values[i] at columns[i], i < count, columns
  // increasing, count <= kMaxValues, every other element zero; packed holds n floats.
  void forward(const int* columns, const float* values, int count, float* packed) const;

 private:
  int n_ = 0;
  float* cos_ = nullptr;  // n: cos(2π·t / n)
  float* sin_ = nullptr;  // n: sin(2π·t / n)
};

}  // namespace starfilter::dft

#endif  // STARFILTER_PLATFORM_DFT_SPARSEROWDFT_H
