// ember-gallery: runs the game's gallery (runner --gallery) once per language, each with a saved
// state of its own, and writes one contact sheet of all the pictures: a row per screen and state,
// its three languages side by side.
//
//     ember-gallery [--out DIR] [--runner PATH] [--size WxH]
//
// The pictures go to DIR/chn, DIR/spn and DIR/eng, the sheet to DIR/contact-sheet.png (DIR is
// ./gallery by default). The runs are silent. Exit status 0 when every run went through and the sheet
// was written, 1 otherwise (with a line saying why), 2 for bad arguments.
#include <cairo.h>
#include <pango/pangocairo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kLanguages[] = {"chn", "spn", "eng"};
constexpr int kThumbWidth = 266, kThumbHeight = 160, kGap = 8, kLabelHeight = 18, kStatesPerRow = 2;

struct Options {
    std::string out = "gallery";
    std::string runner = EMBER_RUNNER_PATH;
    std::string size;
};

bool parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        if (arg == "--out")
            options->out = argv[++i];
        else if (arg == "--runner")
            options->runner = argv[++i];
        else if (arg == "--size")
            options->size = argv[++i];
        else
            return false;
    }
    return !options->out.empty();
}

// Runs a program to its end with ALSOFT_DRIVERS=null added to the environment; its exit status, or
// -1 when it could not be started.
int run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"ALSOFT_DRIVERS=null"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ALSOFT_DRIVERS=", 15) != 0) environment.push_back(*e);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The PNG files of a folder, by name.
std::vector<std::string> picturesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".png") names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void label(cairo_t* cr, const std::string& text, double x, double y) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans Bold 9");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

// One row per pair of states, each state's three languages side by side; false when it cannot be
// written. A picture missing in a language leaves its place empty.
bool writeSheet(const Options& options, const std::vector<std::string>& names) {
    const int stateWidth = 3 * (kThumbWidth + kGap) + kGap;
    const int width = kStatesPerRow * stateWidth;
    const int rows = int((names.size() + kStatesPerRow - 1) / kStatesPerRow);
    const int rowHeight = kLabelHeight + kThumbHeight + kGap;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, rows * rowHeight + kGap);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.19, 0.2, 0.24);
    cairo_paint(cr);
    for (size_t i = 0; i < names.size(); ++i) {
        const double left = double(i % kStatesPerRow) * stateWidth + kGap;
        const double top = double(i / kStatesPerRow) * rowHeight + kGap;
        for (int l = 0; l < 3; ++l) {
            const double x = left + l * (kThumbWidth + kGap);
            label(cr, names[i].substr(0, names[i].size() - 4) + "  " + kLanguages[l], x, top);
            const std::string path = options.out + "/" + kLanguages[l] + "/" + names[i];
            cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
            if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) {
                cairo_save(cr);
                cairo_translate(cr, x, top + kLabelHeight);
                cairo_scale(cr, double(kThumbWidth) / cairo_image_surface_get_width(picture),
                            double(kThumbHeight) / cairo_image_surface_get_height(picture));
                cairo_set_source_surface(cr, picture, 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
                cairo_paint(cr);
                cairo_restore(cr);
            }
            cairo_surface_destroy(picture);
        }
    }
    cairo_destroy(cr);
    const std::string path = options.out + "/contact-sheet.png";
    const bool written = cairo_surface_write_to_png(sheet, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(sheet);
    if (!written) std::fprintf(stderr, "ember-gallery: cannot write %s\n", path.c_str());
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr, "usage: ember-gallery [--out DIR] [--runner PATH] [--size WxH]\n");
        return 2;
    }
    std::error_code made;
    std::filesystem::create_directories(options.out, made);
    bool ok = true;
    for (const char* language : kLanguages) {
        char pattern[] = "/tmp/ember-gallery-XXXXXX";
        const char* data = mkdtemp(pattern);
        if (!data) {
            std::fprintf(stderr, "ember-gallery: no temporary folder for the saved state\n");
            return 1;
        }
        const std::string folder = options.out + "/" + language;
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        std::vector<std::string> arguments = {options.runner, "--gallery", std::string("--lang=") + language,
                                              "--out=" + folder, std::string("--data=") + data};
        if (!options.size.empty()) {
            arguments.push_back("--size");
            arguments.push_back(options.size);
        }
        std::printf("ember-gallery: %s\n", language);
        std::fflush(stdout);
        const int status = run(arguments);
        std::filesystem::remove_all(data, error);
        if (status != 0) {
            std::fprintf(stderr, "ember-gallery: the %s gallery failed (status %d)\n", language, status);
            ok = false;
        }
    }
    const std::vector<std::string> names = picturesIn(options.out + "/eng");
    if (names.empty()) {
        std::fprintf(stderr, "ember-gallery: no pictures in %s/eng\n", options.out.c_str());
        return 1;
    }
    if (!writeSheet(options, names)) return 1;
    std::printf("ember-gallery: %zu screens in 3 languages, contact sheet %s/contact-sheet.png\n",
                names.size(), options.out.c_str());
    return ok ? 0 : 1;
}
