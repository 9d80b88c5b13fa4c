#include "platform/graphics/PNGRepresentation.h"

#include "platform/graphics/UIImageConversion.h"

#include <png.h>

namespace {

// Owns libpng's write structures; libpng reports errors through its error callback, which we turn into a
// flag instead of its default long jump out of our frames.
class PNGWriteStruct {
  public:
    PNGWriteStruct() {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &PNGWriteStruct::onError, nullptr);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PNGWriteStruct() { png_destroy_write_struct(&png_, info_ ? &info_ : nullptr); }
    PNGWriteStruct(const PNGWriteStruct&) = delete;
    PNGWriteStruct& operator=(const PNGWriteStruct&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }
    const std::string& failure() const { return failure_; }

  private:
    [[noreturn]] static void onError(png_structp png, png_const_charp message) {
        auto* self = static_cast<PNGWriteStruct*>(png_get_error_ptr(png));
        self->failure_ = message;
        png_longjmp(png, 1);
    }

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::string failure_;
};

void appendBytes(png_structp png, png_bytep bytes, png_size_t length) {
    auto* data = static_cast<Data*>(png_get_io_ptr(png));
    data->insert(data->end(), bytes, bytes + length);
}

void flushNothing(png_structp) {}

// The libpng calls, kept in a frame of their own with nothing to destroy, so the error long jump
// leaves no object behind.
bool encode(PNGWriteStruct& writer, const CGImage& image, Data& output) {
    png_structp png = writer.png();
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &output, appendBytes, flushNothing);
    png_set_IHDR(png, writer.info(), static_cast<png_uint_32>(image.width()),
                 static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, writer.info());
    const auto* first = reinterpret_cast<png_const_bytep>(image.pixels().data());
    for (int row = 0; row < image.height(); ++row) {
        png_write_row(png, first + static_cast<std::size_t>(row) * image.width() * sizeof(RGBAPixel));
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

Result<Data> PNGRepresentation(const CGImage& image) {
    static_assert(sizeof(RGBAPixel) == 4);
    if (image.width() == 0 || image.height() == 0) return Error{"PNG: the image has no pixels"};
    PNGWriteStruct writer;
    if (!writer.png() || !writer.info()) return Error{"PNG: cannot create the encoder"};
    Data output;
    if (!encode(writer, image, output)) return Error{"PNG: " + writer.failure()};
    return output;
}

Result<Data> UIImagePNGRepresentation(const UIImage& image) {
    return PNGRepresentation(CGImageFromUIImage(image));
}
