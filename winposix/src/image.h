#pragma once
// Image files: PNG (libpng), JPEG (libjpeg-turbo), GIF (giflib), TIFF
// (libtiff) and BMP (read and written here). Pixels travel as top-down rows
// of straight (not premultiplied) blue, green, red, alpha bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace winposix::image {

enum class Format
{
	Unknown,
	Bmp,
	Jpeg,
	Gif,
	Tiff,
	Png
};

struct Image
{
	int width = 0;
	int height = 0;
	std::vector<uint8_t> pixels;  // width * height * 4, straight BGRA
	bool hasAlpha = false;        // the file carries transparency
	bool indexed = false;         // a palette image (GIF)
	double dpiX = 96;
	double dpiY = 96;
	Format format = Format::Unknown;
};

Format sniff (const uint8_t* data, size_t size);
// Decodes the first frame; false for data no decoder takes.
bool decode (const uint8_t* data, size_t size, Image& out);

// Encodes one frame; quality (0-100) applies to JPEG.
bool encode (Format format, const Image& image, int quality, std::vector<uint8_t>& out);
// Several frames as the pages of one TIFF file.
bool encodeTiffPages (const std::vector<const Image*>& pages, std::vector<uint8_t>& out);

} // namespace winposix::image
