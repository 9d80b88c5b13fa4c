#pragma once

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// How an image view shows an image: as it is, or as a template whose shape is filled with a tint.
enum class UIImageRenderingMode { automatic, alwaysOriginal, alwaysTemplate };

// An image. Named images come from the asset catalogue (resources/Assets.json), which gives each name
// its size in points; the terminal shows an image by its name. System images (the symbol set) exist for
// every name. A drawn image has no name and carries its pixels.
class UIImage {
  public:
    UIImage(std::string name, CGSize size) : name_(std::move(name)), size_(size) {}
    // A drawn image: rgba holds 4 bytes per pixel, row after row, (width × scale) × (height × scale) pixels.
    UIImage(CGSize size, CGFloat scale, std::vector<std::uint8_t> rgba)
        : size_(size), scale_(scale), pixels_(std::move(rgba)) {}
    virtual ~UIImage() = default;

    // The catalogue's image of that name; none when the catalogue has no such image.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    // A symbol of the system set; never none.
    static std::shared_ptr<UIImage> systemImageNamed(const std::string& name);

    const std::string& name() const { return name_; }
    CGSize size() const { return size_; }
    CGFloat scale() const { return scale_; }
    bool isSymbolImage() const { return symbol_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    UIImageRenderingMode renderingMode() const { return renderingMode_; }
    // The same image in one colour: every pixel takes the colour, its coverage (alpha) kept and scaled by
    // the colour's own; the rendering mode is recorded.
    std::shared_ptr<UIImage> withTintColor(const UIColor& color, UIImageRenderingMode renderingMode) const;
    // Name for the terminal: the name, "symbol:NAME", or "drawn WxH".
    std::string description() const;

  private:
    std::string name_;
    CGSize size_;
    CGFloat scale_ = 1;
    bool symbol_ = false;
    UIImageRenderingMode renderingMode_ = UIImageRenderingMode::automatic;
    std::vector<std::uint8_t> pixels_;
};
