/*
 * Draws a window into a raster picture and saves it as a new PNG file. render fills the window's
 * background, then walks the visible views, painting each one's background colour, an image view's
 * pixels and the contents of the drawing layers in its layer tree at the view's place in window
 * coordinates. writePNG first checks that the path names a file, then opens the folder once and
 * refuses it if it lies within keepOutOf. The file is then created relative to that same open
 * folder. A failed write removes the partial file.
 */
#include "device/WindowSnapshot.h"

#include "device/ScreenElements.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/CADrawingLayer.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/PNGRepresentation.h"
#include "platform/graphics/UIImageConversion.h"
#include "platform/uikit/UIImageView.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {
// Every drawing layer in the tree is painted over the view's whole place, not at the sublayer's
// own frame. A layer without contents adds nothing, but its sublayers are still visited.
void drawLayerContents(CGContext& context, const CALayer& layer, CGRect place) {
    if (auto drawing = dynamic_cast<const CADrawingLayer*>(&layer); drawing && drawing->contents())
        context.drawImage(*drawing->contents(), place);
    for (const auto& sublayer : layer.sublayers())
        drawLayerContents(context, *sublayer, place);
}

// Whether the open folder is outer or lies inside it, both as they really are (links resolved): read from
// the open folder itself, so the folder checked is the one written into.
bool folderLiesWithin(int folder, const std::string& outer) {
    std::error_code error;
    // The link under /proc/self/fd gives the real path of the folder as it was opened, so changing
    // a link after open does not change the answer.
    const auto real = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder), error);
    if (error) return true; // unknown: taken as inside
    const auto realOuter = std::filesystem::canonical(outer, error);
    if (error) return false; // no such folder to keep out of
    const auto relative = real.lexically_relative(realOuter);
    // For example, /data/rec/x against /data gives "rec/x", which is inside, and /tmp gives
    // "../tmp", which is outside. The same folder gives ".", so keepOutOf itself counts as inside.
    return !relative.empty() && *relative.begin() != "..";
}

Result<void> writeAllTo(int file, const std::vector<std::uint8_t>& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        // A zero count is reported as EIO, so the loop cannot spin without progress.
        if (count <= 0) return errorFromErrno("cannot write", count < 0 ? errno : EIO);
        written += static_cast<std::size_t>(count);
    }
    // fsync is needed because an error that only shows when the data is flushed still has to fail,
    // so that the file is removed.
    if (::fsync(file) != 0) return errorFromErrno("cannot flush", errno);
    return {};
}
} // namespace

CGImage WindowSnapshot::render(const std::shared_ptr<UIWindow>& window) {
    const CGSize size = window->bounds().size;
    CGContext context(size, 1);
    context.setFillColor(window->backgroundColor.value_or(UIColor::whiteColor()));
    context.fill(window->bounds());
    ScreenElements::walkVisible(window, [&](const std::shared_ptr<UIView>& view) {
        // The view's own origin is converted into window coordinates, so nested views land where
        // they show.
        const CGPoint origin = view->convertPointToView(CGPoint{0, 0}, *window);
        const CGRect place{origin, view->frame().size};
        if (view->backgroundColor) {
            context.setFillColor(*view->backgroundColor);
            context.fill(place);
        }
        if (auto imageView = std::dynamic_pointer_cast<UIImageView>(view);
            imageView && imageView->image && !imageView->image->pixels().empty())
            context.drawImage(CGImageFromUIImage(*imageView->image), place);
        drawLayerContents(context, view->layer(), place);
        return true;
    });
    return context.image();
}

Result<void> WindowSnapshot::writePNG(const std::shared_ptr<UIWindow>& window, const std::string& path,
                                      const std::string& keepOutOf) {
    const std::string name = lastPathComponent(path);
    // For example, "out/" and "out/.." name no file.
    if (path.empty() || path.back() == '/' || name == "." || name == "..")
        return Error{"cannot write " + path + ": it names no file"};
    std::string folderPath = stringByDeletingLastPathComponent(path);
    // An empty folder part means the current folder for a bare name, or the root for an absolute
    // path.
    if (folderPath.empty()) folderPath = path.front() == '/' ? "/" : ".";
    FileDescriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) return errorFromErrno("cannot write " + path + ": cannot open its folder", errno);
    if (folderLiesWithin(folder.get(), keepOutOf))
        return Error{"cannot write " + path + ": it lies in the data folder, which holds the recordings"};
    // The picture is made before the file is created, so a failed encoding leaves nothing behind.
    auto png = PNGRepresentation(render(window));
    if (!png) return Error{"cannot make the picture: " + png.error().localizedDescription};
    // A new file only: a mistyped name must not take the place of a recording.
    FileDescriptor file(
        ::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file.isOpen()) {
        // With O_EXCL, any existing name fails with EEXIST, a dangling link included.
        if (errno == EEXIST)
            return Error{"cannot write " + path + ": something of that name is there already"};
        return errorFromErrno("cannot write " + path, errno);
    }
    if (auto written = writeAllTo(file.get(), *png); !written) {
        ::unlinkat(folder.get(), name.c_str(), 0);
        return Error{"cannot write " + path + ": " + written.error().localizedDescription};
    }
    return {};
}
