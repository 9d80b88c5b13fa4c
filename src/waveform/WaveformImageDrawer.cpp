#include "waveform/WaveformImageDrawer.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DecimalText.h"
#include "platform/graphics/UIGraphicsImageRenderer.h"
#include "waveform/WaveformAnalyzer.h"

#include <cmath>

namespace {

// The number of values that fill the configuration's width: one per pixel column.
std::size_t neededCount(const Waveform::Configuration& configuration) {
    const double needed = std::floor(configuration.size().width * configuration.scale());
    return std::isfinite(needed) && needed > 0 ? static_cast<std::size_t>(needed) : 0;
}

// Pixel columns from one drawn stripe to the next; broken limits (below one) draw every column.
long stripeBucket(const Waveform::Configuration& configuration) {
    const auto& stripe = configuration.style().stripeConfig();
    const double bucket = std::floor(stripe.width + stripe.spacing) * std::floor(configuration.scale());
    return std::isfinite(bucket) && bucket >= 1 ? static_cast<long>(bucket) : 1;
}

bool isStriped(const Waveform::Configuration& configuration) {
    return configuration.style().kind() == Waveform::Style::Case::striped;
}

} // namespace

WaveformImageDrawer::WaveformImageDrawer(const WaveformImageDrawer& other) : enable_shared_from_this(other) {
    std::lock_guard lock(other.mutex_);
    shouldDrawSilencePadding_ = other.shouldDrawSilencePadding_;
    dampeningCache_ = other.dampeningCache_;
    cachedCount_ = other.cachedCount_;
    lastOffset_ = other.lastOffset_;
}

bool WaveformImageDrawer::shouldDrawSilencePadding() const {
    std::lock_guard lock(mutex_);
    return shouldDrawSilencePadding_;
}

void WaveformImageDrawer::setShouldDrawSilencePadding(bool padding) {
    std::lock_guard lock(mutex_);
    shouldDrawSilencePadding_ = padding;
}

std::shared_ptr<UIImage> WaveformImageDrawer::waveformImage(const std::vector<float>& samples,
                                                            const Waveform::Configuration& configuration) {
    std::lock_guard lock(mutex_);
    if (samples.empty() || samples.size() != neededCount(configuration)) {
        consoleLog("ERROR: samples: " + std::to_string(samples.size()) + " != " +
                   decimalText(configuration.size().width) + " * " + decimalText(configuration.scale()));
        return nullptr;
    }
    std::vector<float> values = samples;
    applyDampening(values, configuration);
    UIGraphicsImageRenderer renderer(configuration.size(),
                                     UIGraphicsImageRendererFormat{configuration.scale()});
    return renderer.image([&](CGContext& context) {
        context.setAllowsAntialiasing(configuration.shouldAntialias());
        context.setShouldAntialias(configuration.shouldAntialias());
        context.setFillColor(configuration.backgroundColor);
        context.fill(CGRectMake(0, 0, configuration.size().width, configuration.size().height));
        drawWaveform(values, context, configuration);
    });
}

void WaveformImageDrawer::waveformImage(const URL& audioAssetURL,
                                        const Waveform::Configuration& configuration, QualityOfService qos,
                                        ImageCompletion completionHandler) {
    auto analyzer = WaveformAnalyzer::create(audioAssetURL);
    if (!analyzer) {
        completionHandler(nullptr);
        return;
    }
    std::shared_ptr<WaveformImageDrawer> drawer = weak_from_this().lock();
    if (!drawer) drawer = std::make_shared<WaveformImageDrawer>(*this);
    const auto needed = static_cast<int>(std::min<std::size_t>(neededCount(configuration), INT32_MAX));
    analyzer->samples(needed, qos,
                      [drawer, configuration, completionHandler = std::move(completionHandler)](
                          std::optional<std::vector<float>> samples) {
                          if (!samples) {
                              completionHandler(nullptr);
                              return;
                          }
                          completionHandler(drawer->waveformImage(*samples, configuration));
                      });
}

void WaveformImageDrawer::draw(const std::vector<float>& samples, int newSampleCount, CGContext& context,
                               const Waveform::Configuration& configuration) {
    std::lock_guard lock(mutex_);
    if (samples.empty() && !shouldDrawSilencePadding_) return;
    const std::size_t needed = neededCount(configuration);
    if (isStriped(configuration) && samples.size() >= needed) {
        const long bucket = stripeBucket(configuration);
        lastOffset_ = ((lastOffset_ + newSampleCount) % bucket + bucket) % bucket;
    }
    const std::size_t windowLength = std::min(samples.size(), needed);
    std::vector<float> window(samples.end() - static_cast<long>(windowLength), samples.end());
    if (window.size() < needed && shouldDrawSilencePadding_) window.resize(needed, 1.0f);
    applyDampening(window, configuration);

    context.setAllowsAntialiasing(configuration.shouldAntialias());
    context.setShouldAntialias(configuration.shouldAntialias());
    context.setFillColor(configuration.backgroundColor);
    context.fill(CGRectMake(0, 0, configuration.size().width, configuration.size().height));
    drawWaveform(window, context, configuration);
}

void WaveformImageDrawer::updateDampeningCache(std::size_t count,
                                               const Waveform::Configuration& configuration) {
    // Keyed on the count alone: a changed dampening shows once the count changes.
    if (!configuration.dampening() || count == cachedCount_) return;
    const Waveform::Dampening& dampening = *configuration.dampening();
    cachedCount_ = count;
    const float percentage = dampening.percentage();
    const float bucket = static_cast<float>(count) * percentage;
    const float rightStart = bucket * (1 / percentage - 1); // with no percentage: not a number, so no fade
    const bool left = dampening.sides() != Waveform::Dampening::Sides::right;
    const bool right = dampening.sides() != Waveform::Dampening::Sides::left;
    dampeningCache_.assign(count, 1.0f);
    for (std::size_t i = 0; i < count; ++i) {
        const auto position = static_cast<float>(i);
        if (left && position < bucket) {
            dampeningCache_[i] = dampening.easing()(position / bucket);
        } else if (right && position > rightStart) {
            dampeningCache_[i] = dampening.easing()(1 - (position - rightStart) / bucket);
        }
    }
}

void WaveformImageDrawer::applyDampening(std::vector<float>& samples,
                                         const Waveform::Configuration& configuration) {
    if (!configuration.dampening()) return;
    updateDampeningCache(samples.size(), configuration);
    for (std::size_t i = 0; i < samples.size() && i < dampeningCache_.size(); ++i) {
        samples[i] = 1 - dampeningCache_[i] * (1 - samples[i]);
    }
}

void WaveformImageDrawer::drawWaveform(const std::vector<float>& samples, CGContext& context,
                                       const Waveform::Configuration& configuration) {
    const double scale = configuration.scale();
    const double height = configuration.size().height;
    const double centre = height * configuration.position().value();
    const bool striped = isStriped(configuration);
    const long bucket = striped ? stripeBucket(configuration) : 1;

    CGPath path;
    double maxAmplitude = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (striped && (static_cast<long>(i) + lastOffset_) % bucket != 0) continue;
        const double x = static_cast<double>(i) / scale;
        const double amplitude =
            std::max(height * configuration.verticalScalingFactor() * (1 - static_cast<double>(samples[i])),
                     1 / scale);
        path.addLine({x, centre - amplitude}, {x, centre + amplitude});
        maxAmplitude = std::max(maxAmplitude, amplitude);
    }
    context.addPath(path);
    context.setAlpha(1);
    context.setShouldAntialias(configuration.shouldAntialias());

    const Waveform::Style& style = configuration.style();
    switch (style.kind()) {
    case Waveform::Style::Case::striped:
        context.setLineWidth(style.stripeConfig().width);
        context.setLineCap(style.stripeConfig().lineCap);
        context.setStrokeColor(style.stripeConfig().color);
        context.strokePath();
        break;
    case Waveform::Style::Case::filled:
        context.setLineWidth(1 / scale);
        context.setStrokeColor(style.filledColor());
        context.strokePath();
        break;
    case Waveform::Style::Case::gradient: {
        context.setLineWidth(1 / scale);
        context.replacePathWithStrokedPath();
        context.clip();
        // A gradient without colours is a broken limit: the clip stays, nothing is painted.
        if (style.gradientColors().empty()) break;
        context.drawLinearGradient(CGGradient(style.gradientColors()), {0, centre - maxAmplitude},
                                   {0, centre + maxAmplitude},
                                   CGGradientDrawingOptions::drawsAfterEndLocation);
        break;
    }
    }
}
