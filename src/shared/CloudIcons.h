#pragma once

#include <string>

// The image name of a cloud file's icon by its extension (any case): "cloud_doc", "cloud_pdf",
// "cloud_zip", "cloud_sound", "cloud_img", "cloud_vid", else "cloud_other".
std::string cloudIconNameForExtension(const std::string& extension);

// The image name of a document's icon by its file name's extension, first matching row of the document
// table: "text", "pdf", "zip", "mp3", "img", "video", else "other" (mp4 included).
std::string documentIconNameForFile(const std::string& fileName);
