#pragma once
// Base64 with the standard alphabet of RFC 4648, for ASCII texts only: the
// credentials of HTTP Basic authentication and the values the upload tool
// keeps in its cache.

class String;

// Replaces the text by its Base64 form (8-bit, padded with "="). False, the
// text unchanged, for an empty text or one with a character of 0x80 or above.
bool base64Encode (String& text);

// Replaces the Base64 text by what it encodes, as an 8-bit text that ends at
// the first 0 byte. False, the text unchanged, when the text is empty, its
// length is no multiple of 4, more than the last three characters are "=",
// a character is outside the alphabet, or a decoded byte is 0x80 or above.
bool base64Decode (String& text);
