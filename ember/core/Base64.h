#pragma once

namespace ember {

// Decodes base64 (the standard alphabet, "=" ending the data; other characters such as spaces and line
// breaks are skipped) into a new buffer from the C allocator, which *out then owns (free it with
// free()). Returns the number of bytes decoded. For null input, on a decoding error or when the buffer
// cannot be made, returns 0 with *out null. Errors are logged.
int Base64Utils(const unsigned char* in, unsigned int inLength, unsigned char** out);

// Decodes into output, which must hold inLength * 3 / 4 + 1 bytes, and stores the number of bytes
// written in *outputLength. Returns the number of errors: 1 when the data ends with a lone character
// before "=" (at least 2 bits missing), else 0. A last group cut short without "=" is dropped.
int base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                 unsigned int* outputLength);

}  // namespace ember
