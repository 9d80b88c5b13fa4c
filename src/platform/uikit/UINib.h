#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIView;
class UIViewController;

// Nibs as a registry of builders by nib name. A builder makes the nib's top-level views and wires the
// outlets of its owner (a controller, or none for cell nibs). instantiateWithOwner() then sends
// awakeFromNib() to each top-level view.
class UINib {
  public:
    using Builder = std::function<std::vector<std::shared_ptr<UIView>>(UIViewController* owner)>;

    explicit UINib(std::string name) : name_(std::move(name)) {}
    static void registerNib(const std::string& name, Builder builder);
    // None when no nib of that name was registered.
    static std::shared_ptr<UINib> nibWithNibName(const std::string& name);

    const std::string& name() const { return name_; }
    std::vector<std::shared_ptr<UIView>> instantiateWithOwner(UIViewController* owner) const;

  private:
    std::string name_;
};
