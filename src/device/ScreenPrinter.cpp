#include "device/ScreenPrinter.h"

#include "device/PictureLine.h"
#include "device/ScreenElements.h"
#include "platform/foundation/TerminalText.h"
#include "platform/graphics/CADrawingLayer.h"
#include "platform/graphics/CAShapeLayer.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/CATextLayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISearchController.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextField.h"
#include "waveform/WaveformLiveLayer.h"
#include "waveform/WaveformLiveView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {
// The one rule for every text the screen shows: its control characters are escaped, so a file name or a
// server's answer can neither steer the terminal nor pass for a line of its own.
std::string shown(const std::string& text) {
    return escapeControlCharacters(text);
}

std::string inQuotes(const std::string& text) {
    return "\"" + shown(text) + "\"";
}

std::string idSuffix(const UIAccessibility& element) {
    return element.accessibilityIdentifier.empty() ? "" : " (" + shown(element.accessibilityIdentifier) + ")";
}

std::string barItemText(const UIBarButtonItem& item) {
    std::string text = !item.title.empty()                ? item.title
                       : !item.accessibilityLabel.empty() ? item.accessibilityLabel
                       : item.image                       ? ScreenElements::pictureLabel(*item.image)
                                                          : "item";
    text = "[" + shown(text) + "]" + idSuffix(item);
    if (!item.enabled) text += " disabled";
    return text;
}

std::string buttonText(UIButton& button) {
    // A button without a title is known by its label, else its image, else its identifier.
    std::string title = button.currentTitle();
    if (title.empty()) title = button.accessibilityLabel;
    if (title.empty() && button.currentImage()) title = ScreenElements::pictureLabel(*button.currentImage());
    if (title.empty()) title = button.accessibilityIdentifier;
    std::string text = "button [" + shown(title) + "]" + idSuffix(button);
    if (!button.enabled) text += " disabled";
    if (button.selected) text += " selected";
    if (button.showsMenuAsPrimaryAction && button.menu) text += " menu";
    return text;
}

// The pixel a colour filled over nothing leaves.
RGBAPixel filledPixel(const UIColor& colour) {
    CGImage one(1, 1);
    one.blend(0, 0, colour, 1);
    return one.pixel(0, 0);
}

// Within rounding of each other.
bool sameColour(const RGBAPixel& one, const RGBAPixel& other) {
    const auto near = [](std::uint8_t a, std::uint8_t b) { return std::abs(int{a} - int{b}) <= 2; };
    return near(one.alpha, other.alpha) &&
           (one.alpha == 0 ||
            (near(one.red, other.red) && near(one.green, other.green) && near(one.blue, other.blue)));
}

// A drawn image (a waveform) or the contents a layer of the view drew (the live waveform), as one line
// of text as wide as the view shows it; "" when the view shows no drawn picture.
std::string drawnPicture(const UIView& view) {
    const int columns = pictureColumns(view.frame().size.width);
    if (auto imageView = dynamic_cast<const UIImageView*>(&view); imageView && imageView->image) {
        const auto& image = *imageView->image;
        const int width = static_cast<int>(std::lround(image.size().width * image.scale()));
        const int height = static_cast<int>(std::lround(image.size().height * image.scale()));
        const auto& rgba = image.pixels();
        if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4)
            return "";
        return pictureLine(width, height, columns, [&](int x, int y) {
            return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
        });
    }
    std::vector<const CALayer*> layers{&view.layer()};
    for (std::size_t index = 0; index < layers.size(); ++index) {
        if (auto drawing = dynamic_cast<const CADrawingLayer*>(layers[index]);
            drawing && drawing->contents()) {
            const auto& contents = *drawing->contents();
            // The live waveform fills its background first (a translucent one while recording): only
            // what differs from it is ink, so silence shows as the ticks it draws, not as a solid block.
            std::optional<RGBAPixel> background;
            if (auto live = dynamic_cast<const WaveformLiveLayer*>(drawing))
                background = filledPixel(live->configuration.backgroundColor);
            return pictureLine(contents.width(), contents.height(), columns, [&](int x, int y) {
                const RGBAPixel pixel = contents.pixel(x, y);
                return background && sameColour(pixel, *background) ? std::uint8_t{0} : pixel.alpha;
            });
        }
        for (const auto& sublayer : layers[index]->sublayers())
            layers.push_back(sublayer.get());
    }
    return "";
}

// The part of a view in sight: all of it, or, for the content of a scroll view (the ruler under the
// live waveform), the part in the scroll view's window; in the view's own coordinates.
CGRect partInSight(const UIView& view) {
    const CGRect bounds = view.bounds();
    auto scroller = std::dynamic_pointer_cast<UIScrollView>(view.superview());
    if (!scroller) return bounds;
    const CGRect shown = scroller->visibleRect();
    const CGPoint origin = view.frame().origin;
    const CGFloat left = std::max(bounds.origin.x, shown.origin.x - origin.x);
    const CGFloat top = std::max(bounds.origin.y, shown.origin.y - origin.y);
    const CGFloat right = std::min(bounds.maxX(), shown.maxX() - origin.x);
    const CGFloat bottom = std::min(bounds.maxY(), shown.maxY() - origin.y);
    return CGRect{{left, top}, {std::max<CGFloat>(0, right - left), std::max<CGFloat>(0, bottom - top)}};
}

// The shapes a view's layers hold (the ruler's ticks), drawn through the graphics layer as they show in
// sight, then the texts of its text layers in sight (the ruler's times), left to right.
std::string shapesPicture(const UIView& view) {
    std::vector<const CAShapeLayer*> shapes;
    std::vector<const CATextLayer*> texts;
    for (const auto& sublayer : view.layer().sublayers()) {
        if (auto shape = dynamic_cast<const CAShapeLayer*>(sublayer.get())) shapes.push_back(shape);
        if (auto text = dynamic_cast<const CATextLayer*>(sublayer.get())) texts.push_back(text);
    }
    const CGRect sight = partInSight(view);
    if (shapes.empty() || sight.width() < 1 || sight.height() < 1) return "";
    CGContext context(sight.size, 1);
    for (const auto* shape : shapes) {
        CGPath placed;
        for (const auto& subpath : shape->path.subpaths()) {
            for (std::size_t index = 0; index < subpath.points.size(); ++index) {
                const CGPoint point{subpath.points[index].x + shape->frame.origin.x - sight.origin.x,
                                    subpath.points[index].y + shape->frame.origin.y - sight.origin.y};
                index == 0 ? placed.moveTo(point) : placed.addLineTo(point);
            }
            if (subpath.closed) placed.closeSubpath();
        }
        if (shape->fillColor) {
            context.setFillColor(*shape->fillColor);
            context.addPath(placed);
            context.fillPath();
        }
        if (shape->strokeColor) {
            context.setStrokeColor(*shape->strokeColor);
            context.setLineWidth(shape->lineWidth);
            context.addPath(placed);
            context.strokePath();
        }
    }
    const CGImage& image = context.image();
    std::string line = pictureLine(image.width(), image.height(), pictureColumns(sight.width()),
                                   [&image](int x, int y) { return image.pixel(x, y).alpha; });
    std::sort(texts.begin(), texts.end(), [](const CATextLayer* one, const CATextLayer* other) {
        return one->frame.midX() < other->frame.midX();
    });
    for (const auto* text : texts) {
        if (text->frame.midX() >= sight.origin.x && text->frame.midX() < sight.maxX())
            line += " " + shown(text->string);
    }
    return line;
}

// The level meter's newest reading as the live waveform draws it at its leading edge: a bar as long as that
// line, and its share of the longest ("[████      ] 40%"; in the live waveform, 0 is the longest line and 1
// a tick).
std::string levelBar(WaveformLiveView& live) {
    const auto& layer = live.liveLayer();
    if (layer.samples.empty()) return "";
    const float newest = layer.writeIndex == 0 ? layer.samples.back()
                                               : layer.samples[(layer.writeIndex - 1) % layer.samples.size()];
    const double length = std::clamp(1.0 - static_cast<double>(newest), 0.0, 1.0);
    constexpr int columns = 20;
    const long filled = std::lround(length * columns);
    return "[" +
           pictureLine(columns, 1, columns,
                       [filled](int x, int) { return static_cast<std::uint8_t>(x < filled ? 255 : 0); }) +
           "] " + std::to_string(std::lround(length * 100)) + "%";
}

// A view whose layer turns (the recording rings) says so, with the way it turns.
bool isTurning(const UIView& view) {
    for (const auto& key : view.layer().animationKeys()) {
        const auto* animation = view.layer().animationForKey<CABasicAnimation>(key);
        if (animation && animation->keyPath.starts_with("transform.rotation")) return true;
    }
    return false;
}

// One line for a view worth showing (two for the live waveform: its picture, then the level meter's
// reading); "" for the rest.
std::string describe(const std::shared_ptr<UIView>& view) {
    if (const std::string picture = drawnPicture(*view);
        !picture.empty() && picture.find_first_not_of(' ') != std::string::npos) {
        std::string text = "picture " + picture + idSuffix(*view);
        if (auto live = std::dynamic_pointer_cast<WaveformLiveView>(view)) {
            if (const std::string level = levelBar(*live); !level.empty()) text += "\nlevel " + level;
        }
        return text;
    }
    // Shapes drawn on a control (a passcode key's ring) or on a view nobody names (the passcode's dots)
    // say nothing the rest of the screen does not.
    if (!view->accessibilityIdentifier.empty() && !std::dynamic_pointer_cast<UIControl>(view)) {
        if (const std::string shapes = shapesPicture(*view); !shapes.empty())
            return "picture " + shapes + idSuffix(*view);
    }
    if (auto button = std::dynamic_pointer_cast<UIButton>(view)) return buttonText(*button);
    if (auto field = std::dynamic_pointer_cast<UITextField>(view)) {
        std::string text =
            "text field " +
            inQuotes(field->secureTextEntry ? std::string(field->text.size(), '*') : field->text);
        if (!field->placeholder.empty()) text += " placeholder " + inQuotes(field->placeholder);
        return text + idSuffix(*field) + (field->enabled ? "" : " disabled");
    }
    if (auto toggle = std::dynamic_pointer_cast<UISwitch>(view))
        return std::string("switch ") + (toggle->isOn() ? "on" : "off") + idSuffix(*toggle);
    if (auto slider = std::dynamic_pointer_cast<UISlider>(view)) {
        char value[32];
        std::snprintf(value, sizeof value, "%.2f", static_cast<double>(slider->value()));
        return std::string("slider ") + value + idSuffix(*slider);
    }
    if (auto segments = std::dynamic_pointer_cast<UISegmentedControl>(view)) {
        std::string text = "segments";
        for (int index = 0; index < segments->numberOfSegments(); ++index) {
            const std::string title = segments->titleForSegmentAtIndex(index);
            text += index == segments->selectedSegmentIndex() ? " [*" + shown(title) + "*]"
                                                              : " [" + shown(title) + "]";
        }
        return text + idSuffix(*segments);
    }
    if (auto pages = std::dynamic_pointer_cast<UIPageControl>(view))
        return "page " + std::to_string(pages->currentPage() + 1) + " of " +
               std::to_string(pages->numberOfPages) + idSuffix(*pages);
    if (auto progress = std::dynamic_pointer_cast<UIProgressView>(view))
        return "progress " + std::to_string(static_cast<int>(progress->progress() * 100 + 0.5)) + "%" +
               idSuffix(*progress);
    if (auto spinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(view))
        return spinner->isAnimating() ? "busy" + idSuffix(*spinner) : "";
    if (auto control = std::dynamic_pointer_cast<UIControl>(view))
        return view->accessibilityIdentifier.empty() ? "" : "control" + idSuffix(*control);
    if (auto label = std::dynamic_pointer_cast<UILabel>(view)) {
        if (label->text.empty() && label->accessibilityIdentifier.empty()) return "";
        return "label " + inQuotes(label->text) + idSuffix(*label);
    }
    if (auto image = std::dynamic_pointer_cast<UIImageView>(view)) {
        if (image->accessibilityIdentifier.empty() && image->accessibilityLabel.empty()) return "";
        return "image " + (image->image ? shown(image->image->description()) : std::string("none")) +
               (isTurning(*image) ? " turning \u21bb" : "") + idSuffix(*image);
    }
    if (!view->accessibilityIdentifier.empty()) {
        std::string text = "view" + idSuffix(*view);
        if (!view->accessibilityLabel.empty()) text += " " + inQuotes(view->accessibilityLabel);
        return text;
    }
    return "";
}

// The texts and controls inside a row, on one line.
std::string rowText(const std::shared_ptr<UIView>& cell, const std::shared_ptr<UIView>& accessory) {
    std::vector<std::string> parts;
    const auto collect = [&parts](const std::shared_ptr<UIView>& view) {
        if (auto label = std::dynamic_pointer_cast<UILabel>(view)) {
            if (!label->text.empty()) parts.push_back(shown(label->text));
            return true;
        }
        if (auto button = std::dynamic_pointer_cast<UIButton>(view)) {
            parts.push_back(buttonText(*button));
            return false;
        }
        // A picture that assistive technology knows (an onboarding page), as the screen shows one.
        if (std::dynamic_pointer_cast<UIImageView>(view)) {
            if (auto text = describe(view); !text.empty()) parts.push_back(text);
            return true;
        }
        if (std::dynamic_pointer_cast<UIControl>(view)) {
            if (auto text = describe(view); !text.empty()) parts.push_back(text);
            return false;
        }
        return true;
    };
    ScreenElements::walkVisible(cell, collect);
    if (accessory) ScreenElements::walkVisible(accessory, collect);
    std::string line;
    for (const auto& part : parts)
        line += (line.empty() ? "" : " | ") + part;
    return line;
}

std::string headerText(UITableView& table, int section) {
    if (auto header = table.headerViewForSection(section)) {
        std::string text;
        ScreenElements::walkVisible(header, [&text](const std::shared_ptr<UIView>& view) {
            if (auto label = std::dynamic_pointer_cast<UILabel>(view); label && text.empty())
                text = label->text;
            return text.empty();
        });
        return text;
    }
    return table.headerTitleForSection(section).value_or("");
}

void printTable(std::ostream& out, UITableView& table) {
    out << "table" << idSuffix(table) << (table.isEditing() ? " editing" : "") << "\n";
    if (table.refreshControl && table.refreshControl->isRefreshing()) out << "  refreshing\n";
    const auto selection = table.indexPathsForSelectedRows();
    const auto visible = table.indexPathsForVisibleRows();
    int total = 0;
    int firstShown = 0;
    int lastShown = 0;
    for (int section = 0; section < table.numberOfSections(); ++section) {
        const int rows = table.numberOfRowsInSection(section);
        std::vector<int> rowsInView;
        for (const auto& path : visible) {
            if (path.section == section) rowsInView.push_back(path.row);
        }
        // A section's header shows with its rows in view, or alone when it has none.
        if (table.heightForHeaderInSection(section) > 0 && (!rowsInView.empty() || rows == 0)) {
            const std::string header = headerText(table, section);
            out << "  section " << section << (header.empty() ? "" : ": " + shown(header)) << "\n";
        }
        for (const int row : rowsInView) {
            auto cell = table.cellForRowAtIndexPath(IndexPath{row, section});
            if (!cell) continue;
            const bool selected =
                std::find(selection.begin(), selection.end(), IndexPath{row, section}) != selection.end();
            out << "  " << (selected ? "*" : " ") << "row " << section << " " << row << ": "
                << rowText(cell, cell->accessoryView) << "\n";
            if (firstShown == 0) firstShown = total + row + 1;
            lastShown = total + row + 1;
        }
        total += rows;
    }
    if (static_cast<int>(visible.size()) < total) {
        if (visible.empty())
            out << "  no row in view of " << total << "\n";
        else
            out << "  rows " << firstShown << "\u2013" << lastShown << " of " << total << "\n";
    }
    if (table.backgroundView && !table.backgroundView->hidden) {
        std::vector<std::string> texts;
        ScreenElements::walkVisible(table.backgroundView, [&texts](const std::shared_ptr<UIView>& view) {
            if (auto label = std::dynamic_pointer_cast<UILabel>(view); label && !label->text.empty())
                texts.push_back(inQuotes(label->text));
            return true;
        });
        std::string line;
        for (const auto& text : texts)
            line += (line.empty() ? "" : " / ") + text;
        if (!line.empty()) out << "  empty: " << line << "\n";
    }
}

void printCollection(std::ostream& out, UICollectionView& collection) {
    out << "collection" << idSuffix(collection);
    if (collection.pagingEnabled)
        out << " page " << collection.currentPage() + 1 << " of " << collection.numberOfPages();
    out << "\n";
    if (collection.refreshControl && collection.refreshControl->isRefreshing()) out << "  refreshing\n";
    for (const auto& path : collection.indexPathsForVisibleItems()) {
        if (auto cell = collection.cellForItemAtIndexPath(path))
            out << "   item " << path.section << " " << path.row << ": " << rowText(cell, nullptr) << "\n";
    }
}

// The views inside a view, one line each, two spaces in; a control's own parts are not listed.
void printContents(std::ostream& out, const std::shared_ptr<UIView>& view) {
    for (const auto& child : view->subviews()) {
        ScreenElements::walkVisible(child, [&out](const std::shared_ptr<UIView>& inner) {
            if (auto text = describe(inner); !text.empty()) out << "  " << text << "\n";
            return !std::dynamic_pointer_cast<UIControl>(inner);
        });
    }
}

void printAlert(std::ostream& out, UIAlertController& alert) {
    out << (alert.preferredStyle() == UIAlertControllerStyle::alert ? "alert" : "sheet")
        << (alert.alertTitle ? " " + inQuotes(*alert.alertTitle) : "") << "\n";
    if (alert.message && !alert.message->empty()) out << "  " << shown(*alert.message) << "\n";
    for (const auto& field : alert.textFields())
        out << "  " << describe(field) << "\n";
    // Views the application added to the alert (a progress bar under an upload's message, say).
    if (auto view = alert.viewIfLoaded()) printContents(out, view);
    out << " ";
    for (const auto& action : alert.actions()) {
        out << " [" << shown(action->title) << "]";
        if (action->style == UIAlertActionStyle::cancel) out << " cancel";
        if (action->style == UIAlertActionStyle::destructive) out << " destructive";
        if (!action->enabled) out << " disabled";
    }
    out << "\n";
}

void printAlertView(std::ostream& out, const UIAlertView& alert) {
    out << "alert " << inQuotes(alert.title) << "\n";
    if (!alert.message.empty()) out << "  " << shown(alert.message) << "\n";
    for (int index = 0; auto field = alert.textFieldAtIndex(index); ++index)
        out << "  " << describe(field) << "\n";
    out << " ";
    for (const auto& title : alert.buttonTitles())
        out << " [" << shown(title) << "]";
    out << "\n";
}

void printMenu(std::ostream& out, const UIMenu& menu) {
    out << "menu" << (menu.title.empty() ? "" : " " + inQuotes(menu.title)) << "\n";
    for (const auto& child : menu.children) {
        if (auto inner = std::dynamic_pointer_cast<UIMenu>(child); inner && !inner->title.empty())
            out << "  -- " << shown(inner->title) << "\n";
        const auto actions =
            std::dynamic_pointer_cast<UIMenu>(child)
                ? std::dynamic_pointer_cast<UIMenu>(child)->visibleActions()
                : std::vector<std::shared_ptr<UIAction>>{std::dynamic_pointer_cast<UIAction>(child)};
        for (const auto& action : actions) {
            if (!action || (action->attributes & UIMenuElementAttributesHidden)) continue;
            out << "  (" << shown(action->title) << ")";
            if (action->state == UIMenuElementState::on) out << " on";
            if (action->attributes & UIMenuElementAttributesDestructive) out << " destructive";
            if (action->attributes & UIMenuElementAttributesDisabled) out << " disabled";
            out << "\n";
        }
    }
}

// A screen without a title reads as its kind in words: "PasscodeViewController" is "Passcode",
// "FTPSettingViewController" "FTP Setting".
std::string readableScreenName(std::string name) {
    if (const auto scope = name.rfind("::"); scope != std::string::npos) name.erase(0, scope + 2);
    for (const std::string ending : {"ViewController", "Controller", "VC"}) {
        if (name.size() > ending.size() && name.ends_with(ending)) {
            name.resize(name.size() - ending.size());
            break;
        }
    }
    std::string words;
    for (std::size_t index = 0; index < name.size(); ++index) {
        const auto at = [&name](std::size_t place) { return static_cast<unsigned char>(name[place]); };
        const bool startsWord =
            index > 0 && std::isupper(at(index)) &&
            (std::islower(at(index - 1)) ||
             (index + 1 < name.size() && std::islower(at(index + 1)) && std::isupper(at(index - 1))));
        if (startsWord) words.push_back(' ');
        words.push_back(name[index]);
    }
    return words;
}

// The screen whose content shows: title, bar, search, then its views.
void printScreen(std::ostream& out, UIViewController& screen) {
    const std::string title =
        !screen.navigationItem().title.empty() ? screen.navigationItem().title : screen.title();
    out << "== " << shown(title.empty() ? readableScreenName(screen.className()) : title) << " ==\n";

    auto navigation = screen.navigationController();
    auto& item = screen.navigationItem();
    if (navigation && !navigation->isNavigationBarHidden()) {
        std::string bar;
        for (const auto& left : item.leftBarButtonItems)
            bar += " " + barItemText(*left);
        if (item.leftBarButtonItems.empty() && !item.hidesBackButton &&
            navigation->viewControllers().size() > 1)
            bar += " [< Back]";
        if (!item.rightBarButtonItems.empty()) bar += " |";
        for (const auto& right : item.rightBarButtonItems)
            bar += " " + barItemText(*right);
        if (!bar.empty()) out << "bar:" << bar << "\n";
    }
    if (item.searchController) {
        auto bar = item.searchController->searchBar();
        out << "search " << inQuotes(bar->text) << " placeholder " << inQuotes(bar->placeholder)
            << idSuffix(*bar) << (item.searchController->isActive() ? " active" : "") << "\n";
    }
    ScreenElements::walkVisible(screen.view(), [&out](const std::shared_ptr<UIView>& view) {
        if (std::dynamic_pointer_cast<UINavigationBar>(view)) return false;
        if (auto table = std::dynamic_pointer_cast<UITableView>(view)) {
            printTable(out, *table);
            return false;
        }
        if (auto collection = std::dynamic_pointer_cast<UICollectionView>(view)) {
            printCollection(out, *collection);
            return false;
        }
        if (auto text = describe(view); !text.empty()) out << text << "\n";
        return !std::dynamic_pointer_cast<UIControl>(view);
    });
    if (navigation && !navigation->isToolbarHidden() && !screen.toolbarItems.empty()) {
        out << "toolbar:";
        for (const auto& tool : screen.toolbarItems)
            if (!tool->isFlexibleSpace) out << " " << barItemText(*tool);
        out << "\n";
    }
}

// A full-screen window whose content is opaque (the passcode lock) hides every window beneath it.
bool hidesWhatLiesBeneath(const UIWindow& window) {
    const CGRect screen = UIScreen::mainScreen().bounds();
    const auto covers = [&screen](const UIView& view) {
        const CGRect frame = view.frame();
        return frame.origin.x <= screen.origin.x && frame.origin.y <= screen.origin.y &&
               frame.maxX() >= screen.maxX() && frame.maxY() >= screen.maxY();
    };
    const auto opaque = [](const UIView& view) {
        return view.alpha >= 1 && view.backgroundColor && view.backgroundColor->alpha >= 1;
    };
    if (!covers(window)) return false;
    if (opaque(window)) return true;
    auto root = window.rootViewController();
    return root && root->isViewLoaded() && !root->view()->hidden && covers(*root->view()) &&
           opaque(*root->view());
}

// The highest shown window that hides those beneath it; the lowest one when none does.
std::size_t firstWindowInSight(const std::vector<std::shared_ptr<UIWindow>>& windows) {
    for (std::size_t index = windows.size(); index-- > 1;)
        if (hidesWhatLiesBeneath(*windows[index])) return index;
    return 0;
}

// A window: its screen, the alert on top of it, then the views laid over it, back to front.
void printWindow(std::ostream& out, const std::shared_ptr<UIWindow>& window) {
    if (auto screen = ScreenElements::screenController(window)) printScreen(out, *screen);
    if (auto alert = ScreenElements::alertController(window)) printAlert(out, *alert);
    for (const auto& overlay : ScreenElements::overlays(window)) {
        if (overlay->isHiddenOrHasHiddenAncestor()) continue;
        const std::string text = describe(overlay);
        out << "overlay" << (text.empty() ? idSuffix(*overlay) : ": " + text) << "\n";
        if (!std::dynamic_pointer_cast<UIControl>(overlay)) printContents(out, overlay);
    }
}
} // namespace

void ScreenPrinter::print(std::ostream& out) {
    look(out);
    const auto& opened = UIApplication::sharedApplication().openedURLs();
    for (; openedURLsShown_ < opened.size(); ++openedURLsShown_)
        out << "opened " << shown(opened[openedURLsShown_].absoluteString()) << "\n";
}

void ScreenPrinter::look(std::ostream& out) const {
    auto& application = UIApplication::sharedApplication();
    application.layoutWindows();
    const auto windows = application.windows();
    if (windows.empty()) out << "(no screen)\n";
    const std::size_t first = firstWindowInSight(windows);
    for (std::size_t index = first; index < windows.size(); ++index) {
        // The lowest window reads as the screen; every window above it says where it starts.
        if (index > 0)
            out << "-- window level " << windows[index]->windowLevel << idSuffix(*windows[index]) << " --\n";
        printWindow(out, windows[index]);
    }

    if (auto older = ScreenElements::alertView()) printAlertView(out, *older);
    if (touches_.openMenu()) printMenu(out, *touches_.openMenu());
    if (!touches_.openSwipeActions().empty()) {
        out << "swipe:";
        for (const auto& action : touches_.openSwipeActions())
            out << " (" << shown(action->title) << ")"
                << (action->style == UIContextualActionStyle::destructive ? " destructive" : "");
        out << "\n";
    }
}

void ScreenPrinter::printAnnouncements(std::ostream& out) {
    // What VoiceOver would say: the device has no voice, so it prints each announcement once.
    const auto& announcements = UIApplication::sharedApplication().announcements();
    for (; announcementsShown_ < announcements.size(); ++announcementsShown_)
        out << "announced " << inQuotes(announcements[announcementsShown_]) << "\n";
}
