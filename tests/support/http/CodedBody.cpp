#include "support/http/CodedBody.h"

#include <cstdlib>
#include <stdexcept>
#include <zlib.h>

namespace {

constexpr std::size_t fillerBlockBytes = 64 * 1024;

class Deflater {
  public:
    // Runs of one byte (a filler) are coded as well by run-length matches alone, in half the time: a fake
    // that codes tens of megabytes for each answer shares the cores with the whole suite.
    Deflater(BodyCoding coding, int strategy) {
        // 15 + 16: a gzip wrapper; 15: the zlib one.
        const int windowBits = coding == BodyCoding::gzip ? 15 + 16 : 15;
        if (deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, strategy) != Z_OK)
            throw std::runtime_error("zlib cannot start");
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void add(std::string_view bytes, int flush) {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream_.avail_in = static_cast<uInt>(bytes.size());
        int result = Z_OK;
        do {
            char block[16384];
            stream_.next_out = reinterpret_cast<Bytef*>(block);
            stream_.avail_out = sizeof block;
            result = deflate(&stream_, flush);
            if (result == Z_STREAM_ERROR) throw std::runtime_error("zlib failed");
            coded_.append(block, sizeof block - stream_.avail_out);
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }
    std::string take() { return std::move(coded_); }

  private:
    z_stream stream_{};
    std::string coded_;
};

} // namespace

std::string codedBody(std::string_view body, BodyCoding coding, std::size_t fillerBytes) {
    Deflater deflater(coding, fillerBytes > 0 ? Z_RLE : Z_DEFAULT_STRATEGY);
    deflater.add(body, Z_NO_FLUSH);
    const std::string filler(fillerBlockBytes, ' ');
    for (std::size_t added = 0; added < fillerBytes; added += filler.size())
        deflater.add(std::string_view(filler).substr(0, std::min(filler.size(), fillerBytes - added)),
                     Z_NO_FLUSH);
    deflater.add({}, Z_FINISH);
    return deflater.take();
}

const char* bodyCodingName(BodyCoding coding) {
    return coding == BodyCoding::gzip ? "gzip" : "deflate";
}
