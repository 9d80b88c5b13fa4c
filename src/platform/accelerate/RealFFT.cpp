#include "platform/accelerate/RealFFT.h"

#include <bit>
#include <vector>

extern "C" {
#include <libavutil/tx.h>
}

std::unique_ptr<RealFFT> RealFFT::create(std::size_t size) {
    if (size < 2 || !std::has_single_bit(size)) return nullptr;
    std::unique_ptr<RealFFT> fft(new RealFFT(size));
    if (size == 2) return fft; // too small for FFmpeg's transform; done by hand
    const float scale = 1.0f;
    av_tx_fn transform = nullptr;
    if (av_tx_init(&fft->context_, &transform, AV_TX_FLOAT_RDFT, 0, static_cast<int>(size), &scale,
                   AV_TX_UNALIGNED) < 0)
        return nullptr;
    fft->transform_ = transform;
    return fft;
}

RealFFT::~RealFFT() {
    av_tx_uninit(&context_);
}

void RealFFT::forward(const float* input, float* real, float* imaginary) const {
    const std::size_t half = size_ / 2;
    if (!context_) {
        real[0] = 2 * (input[0] + input[1]);
        imaginary[0] = 2 * (input[0] - input[1]);
        return;
    }
    std::vector<float> samples(input, input + size_);
    std::vector<AVComplexFloat> bins(half + 1);
    transform_(context_, bins.data(), samples.data(), sizeof(float));
    real[0] = 2 * bins[0].re;
    imaginary[0] = 2 * bins[half].re;
    for (std::size_t k = 1; k < half; ++k) {
        real[k] = 2 * bins[k].re;
        imaginary[k] = 2 * bins[k].im;
    }
}
