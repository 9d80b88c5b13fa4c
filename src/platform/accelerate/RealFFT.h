#pragma once

#include <cstddef>
#include <memory>

struct AVTXContext;

// The forward real FFT of a power-of-two number of samples, with its setup made once and torn down with
// the object. The result comes in the packed split-complex layout: size/2 bins, bin 0 holding the DC
// term in its real part and the Nyquist term in its imaginary part, every value twice the plain DFT.
class RealFFT {
  public:
    // None unless size is a power of two of at least 2.
    static std::unique_ptr<RealFFT> create(std::size_t size);
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    std::size_t size() const { return size_; }
    // input: size samples; real and imaginary: size/2 values each.
    void forward(const float* input, float* real, float* imaginary) const;

  private:
    explicit RealFFT(std::size_t size) : size_(size) {}

    std::size_t size_;
    AVTXContext* context_ = nullptr;
    void (*transform_)(AVTXContext*, void*, void*, std::ptrdiff_t) = nullptr;
};
