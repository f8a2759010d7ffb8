// resgen: writes the game's resource folder (pictures, sprite sheets, tile maps, digit strips, sounds and
// the string table) from the designs in its data folder. The same inputs always give the same bytes.
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "Art.h"
#include "Files.h"
#include "Maps.h"
#include "Output.h"
#include "Sound.h"

namespace {

void usage() {
    fprintf(stderr,
            "usage: resgen --data DIR --out DIR [--contact-sheet FILE] [--no-sound]\n"
            "  --data           folder of the designs (chunk layouts, stages, captions, string table)\n"
            "  --out            resource folder to write\n"
            "  --contact-sheet  also write one PNG showing every picture and frame with its name\n"
            "  --no-sound       skip the MP3 files (quicker while working on pictures)\n"
            "  --zoom PAT FILE  write the pictures and frames whose name contains PAT at twice their size\n");
}

}  // namespace

// The exit status is 2 for a bad command line, 1 when a step throws and 0 on success. An option
// that lacks its value fails its bounds test and falls through to the usage text, just like an
// unknown word.
int main(int argc, char** argv) {
    std::string data, outDir, contact, zoomPattern, zoomFile;
    bool sound = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--data" && i + 1 < argc)
            data = argv[++i];
        else if (a == "--out" && i + 1 < argc)
            outDir = argv[++i];
        else if (a == "--contact-sheet" && i + 1 < argc)
            contact = argv[++i];
        else if (a == "--no-sound")
            sound = false;
        else if (a == "--zoom" && i + 2 < argc) {
            // Two values follow, hence the test with i + 2: in "resgen --zoom hero z.png" argc is
            // 4 and i is 1, so 3 < 4 holds.
            zoomPattern = argv[++i];
            zoomFile = argv[++i];
        } else {
            usage();
            return 2;
        }
    }
    // Tested after the loop, so the options may come in any order; an empty folder name counts as
    // missing.
    if (data.empty() || outDir.empty()) {
        usage();
        return 2;
    }
    try {
        using namespace resgen;
        Output out(outDir);
        // writeZoom gets only a file and a scale, so the pattern is handed over here, before
        // anything is written. It is empty without --zoom.
        out.setZoom(zoomPattern);
        const auto stages = readStages(data + "/stages.txt");
        Captions captions;
        captions.load(data + "/captions.txt");

        // One list per theme, pairing each chunk's name with the tiles writeChunk returned, kept
        // for the previews. The index t also picks the input: 1 reads chunks_1.txt and uses
        // kThemes[1].
        std::vector<std::pair<std::string, ChunkTiles>> written[3];
        for (int t = 0; t < 3; ++t) {
            const auto chunks = readChunks(data + "/chunks_" + std::to_string(t) + ".txt");
            for (const auto& c : chunks) written[t].push_back({c.name, writeChunk(out, c, kThemes[t])});
        }
        writeChooseMap(out, stages);
        out.write("string.csv", readFile(data + "/string.csv"));

        writeHeroArt(out);
        writeEnemyArt(out);
        writeEffectArt(out);
        writeHudArt(out);
        writeMenuArt(out, captions, stages);
        writeScenery(out, stages);
        writeDigitStrips(out);
        if (sound) writeSounds(out);
        // Must run before the sheet and zoom files are written, or the chunks would be absent from
        // them.
        if (!contact.empty() || !zoomFile.empty())
            for (int t = 0; t < 3; ++t) previewChunks(out, t, written[t]);
        if (!contact.empty()) out.writeContactSheet(contact);
        if (!zoomFile.empty()) out.writeZoom(zoomFile, 2);
        printf("resgen: %zu files in %s\n", out.files().size(), outDir.c_str());
    } catch (const std::exception& e) {
        fprintf(stderr, "resgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
