// `ql480`: edit table files and program pagers from a terminal.
#include <iostream>

#include "cli/cli_file_support.h"
#include "cli/commands.h"

using ql480::cli::Command;

// Gathers every command from the file, link, run and ledger groups into one list and runs the one
// named by the first argument, passing it the remaining arguments and returning its exit status.
// The first command with a matching name wins, and help lists all commands in that same order.
// help, --help and -h print the list to standard output and return 0. --paths and --version are
// answered before any command lookup. No argument, or an unknown name, prints the list to standard
// error and returns 2. --paths loads the site settings, then clears the company file whenever the
// company name still equals a default SiteSettings.
int main(int argc, char** argv) {
    std::vector<Command> commands = ql480::cli::fileCommands();
    for (auto& c : ql480::cli::linkCommands()) commands.push_back(std::move(c));
    for (auto& c : ql480::cli::runCommands()) commands.push_back(std::move(c));
    for (auto& c : ql480::cli::ledgerCommands()) commands.push_back(std::move(c));

    auto usage = [&](std::ostream& out) {
        out << "usage: ql480 COMMAND ...\n";
        out << "  ql480 --help | --version                   this list; the program's version\n";
        out << "  ql480 --paths                              where ql480.ini and default.tbl are looked for\n";
        for (const auto& c : commands) out << "  ql480 " << c.usage << "\n";
    };
    if (argc < 2) {
        usage(std::cerr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        usage(std::cout);
        return 0;
    }
    if (name == "--paths") {
        // The places the window reads, as this run reads them.
        QString companyFile;
        const auto places = ql480::cli::cliPlaces();
        ql480::site::loadSiteSettings(places.settingsFiles, &companyFile);
        if (ql480::cli::cliSiteSettings().companyName == ql480::SiteSettings{}.companyName) companyFile.clear();
        for (const QString& line : ql480::site::describePlaces(places, companyFile)) std::cout << line.toStdString() << "\n";
        return 0;
    }
    if (name == "--version") {
        std::cout << "ql480 " << QL480_VERSION << "\n";
        return 0;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& c : commands)
        if (c.name == name) return c.run(args);
    std::cerr << "ql480: unknown command '" << name << "'\n";
    usage(std::cerr);
    return 2;
}
