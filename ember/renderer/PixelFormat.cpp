/*
 * Maps pixel formats to the values GL needs for them, in a single table shared by the whole
 * program. Lookups go through findPixelFormatInfo, which leaves the table unchanged for a format
 * it lacks.
 */
#include "ember/renderer/PixelFormat.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace ember {

// The first call builds the table, and C++ runs that initialisation once even if threads race to
// it. A row reads internal format, format, type, bits per pixel, compressed, alpha.
const PixelFormatInfoMap& pixelFormatTable() {
    static const PixelFormatInfoMap table = {
        {PixelFormat::BGRA8888, {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {PixelFormat::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {PixelFormat::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {PixelFormat::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
        {PixelFormat::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::I8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::AI88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
        {PixelFormat::PVRTC2, {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, -1, -1, 2, true, false}},
        {PixelFormat::PVRTC2A, {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, -1, -1, 2, true, true}},
        {PixelFormat::PVRTC4, {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, -1, -1, 4, true, false}},
        {PixelFormat::PVRTC4A, {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, -1, -1, 4, true, true}},
    };
    return table;
}

const PixelFormatInfo* findPixelFormatInfo(PixelFormat format) {
    const PixelFormatInfoMap& table = pixelFormatTable();
    auto it = table.find(format);
    // The pointer stays valid until the program's statics are destroyed, because the map never
    // changes.
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace ember
