// ql480-settings-manual TEMPLATE OUT: writes the ql480(1) page with its settings list, taken
// from the settings table, in place of the template's ".\" settings list" line. Run by the build.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/cli_file_support.h"
#include "cli/settings_manual.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ql480-settings-manual TEMPLATE OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string page = text.str();
    if (!ql480::cli::insertSettingsManual(page, ql480::settingsCatalogue(ql480::cli::cliPagerModel()))) {
        std::fprintf(stderr, "%s has no line .\\\" settings list\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << page;
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
