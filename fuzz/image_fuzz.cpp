// Reads arbitrary bytes as an image file through the stand-in's decoders
// (PNG, JPEG, GIF, TIFF, BMP, chosen by the file's start); a small decoded
// image is encoded again in every writable format and decoded back.

#include "../winposix/src/image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	using namespace winposix::image;
	Image image;
	if (!decode (data, size, image))
		return 0;
	if (image.pixels.size () != static_cast<size_t> (image.width) * image.height * 4)
		__builtin_trap ();  // a decoder answered pixels that do not match its size
	if (static_cast<size_t> (image.width) * image.height > 4096)
		return 0;
	for (Format format : {Format::Png, Format::Jpeg, Format::Bmp, Format::Tiff})
	{
		std::vector<uint8_t> bytes;
		Image back;
		if (encode (format, image, 75, bytes) && !decode (bytes.data (), bytes.size (), back))
			__builtin_trap ();  // what was written cannot be read
	}
	return 0;
}
