#pragma once

#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>
#include <string>

// Storyboards as a registry of scene builders by (storyboard name, identifier). A builder makes the
// controller and, usually, its scene view with the outlets wired (UIViewController::setSceneView), so
// the view loads when it is first used, as with a real storyboard.
//
// Register scenes at start-up, before anything instantiates them. Instantiating an unknown identifier
// writes a console line and gives none.
class UIStoryboard : public std::enable_shared_from_this<UIStoryboard> {
  public:
    using SceneBuilder = std::function<std::shared_ptr<UIViewController>()>;

    explicit UIStoryboard(std::string name) : name_(std::move(name)) {}
    static void registerScene(const std::string& storyboard, const std::string& identifier, SceneBuilder builder);
    static bool hasScene(const std::string& storyboard, const std::string& identifier);
    // The storyboard of that name (one with no scenes when nothing was registered under it).
    static std::shared_ptr<UIStoryboard> storyboardWithName(const std::string& name);

    const std::string& name() const { return name_; }
    std::shared_ptr<UIViewController> instantiateViewControllerWithIdentifier(const std::string& identifier);

  private:
    std::string name_;
};
