// The declaration of tolvane-cli's command line (command_line.h): the one
// place where a command, a form or an option is added.
#include <iostream>
#include <limits>

#include "command_line.h"
#include "commands.h"

namespace tolvane::cli {
namespace {

// Runs for --help, -h and help by way of ActionTable(). The options and the error stream stay
// unnamed, as the text depends on neither; the parameters are there only to match Runner, the type
// by which the table holds it.
int PrintUsage(const Options&, std::ostream& out, std::ostream&) {
  out << UsageText();
  return 0;
}

int PrintVersion(const Options&, std::ostream& out, std::ostream&) {
  // The preprocessor pastes the version between two literals, so TOLVANE_VERSION has to be a macro
  // that expands to a string literal; a variable of that name would not compile here.
  out << "tolvane-cli " TOLVANE_VERSION "\n";
  return 0;
}

/// Reads a switch: the option sets flag.
template <bool Options::*flag>
void Switch(Options& options, const std::string&) {
  // The flag is a template argument, not a captured value, so each switch gets a plain function
  // whose address fits OptionDecl::read. The value is ignored, and the flag is only ever raised:
  // giving a switch twice ends as giving it once.
  options.*flag = true;
}

/// [--option]
Slot Optional(OptionId id) { return {{id}, false}; }

/// [--one | --other]: at most one of them.
Slot Optional(std::vector<OptionId> ids) { return {std::move(ids), false}; }

/// --option, or (--one | --other): one of them, which selects the form.
Slot Required(std::vector<OptionId> ids) { return {std::move(ids), true}; }

}  // namespace

// Rows stand in the order --help lists them, which is not that of the enum: KeepFolders is the
// last OptionId but follows SkipExisting here. A row must therefore be found by its id, never by
// using the id as an index. Reading takes two passes: rows marked readLast wait until the others
// have stored their values, so their readers may test flags such as unlimited and deep wherever
// these stood on the command line.
const std::vector<OptionDecl>& OptionTable() {
  using enum OptionId;
  // Built once, on the first call, and kept to the end of the program, so references to its rows
  // stay valid. The designated initializers must keep the order in which OptionDecl declares its
  // fields (name, value, choices, help, needs, read, readLast), or the table does not compile. The
  // readers are lambdas without captures, because only those convert to the plain function pointer
  // that read is.
  static const std::vector<OptionDecl> table = {
      {.id = Method,
       .name = "--method",
       .value = "METHOD",
       .choices = {{"original", "RIFF WAVE headers at every byte position (default)"},
                   {"alternate", "any RIFF chunk, each found chunk's body skipped"}},
       .needs = "a value",
       .read = [](Options& o, const std::string& value) { o.method = ParseMethod(value); }},
      {.id = Json,
       .name = "--json",
       .help = "one JSON object on stdout (extract: the list of files)",
       .read = &Switch<&Options::json>},
      {.id = Details,
       .name = "--details",
       .help = "what each find is: size, form, format, duration, verdict",
       .read = &Switch<&Options::details>},
      {.id = All, .name = "--all", .help = "extract every find", .read = &Switch<&Options::all>},
      {.id = Numbers,
       .name = "--numbers",
       .value = "LIST",
       .help = "extract the finds LIST names, such as 1,4,7-9",
       .needs = "a list such as 1,4,7-9",
       .read =
           [](Options& o, const std::string& value) {
             // The second argument is the highest number allowed: MaxWaves while the table holds
             // the finds, the largest int without it. The flag tested may come from --unlimited
             // itself, from --deep or from --formats, since all three set it; "--numbers 1,70000
             // --deep" is thus read with the wide bound, although --deep comes later.
             o.numbers =
                 ParseNumberList(value, o.unlimited ? std::numeric_limits<int>::max() : MaxWaves);
           },
       // --unlimited lifts the table's bound on the numbers.
       .readLast = true},
      {.id = Force,
       .name = "--force",
       .help = "replace files of those names in DIR (else nothing is\n"
               "written and the names are listed)",
       .read = &Switch<&Options::force>},
      {.id = SkipExisting,
       .name = "--skip-existing",
       .help = "leave files of those names in DIR as they are and save\n"
               "the other finds",
       .read = &Switch<&Options::skipExisting>},
      {.id = KeepFolders,
       .name = "--keep-folders",
       .help = "save a find inside an archive member below the member's\n"
               "folders in DIR (made there, never through a link)",
       .read = &Switch<&Options::keepFolders>},
      {.id = Unlimited,
       .name = "--unlimited",
       .help = "no table: files and devices of any size, 64-bit offsets,\n"
               "every find (scan prints each as it is found, --all saves\n"
               "them all); the alternate method reads chunk lengths as\n"
               "unsigned 32-bit there",
       .read = &Switch<&Options::unlimited>},
      {.id = Jsonl,
       .name = "--jsonl",
       .help = "with --unlimited: one JSON object per find and a last\n"
               "one with the count and the outcome, one per line",
       .read = &Switch<&Options::jsonl>},
      {.id = Formats,
       .name = "--formats",
       .value = "LIST",
       .help = "the sound formats to find: wave (the default), all, or\n"
               "names separated by commas: wave, rifx, rf64, bw64, w64,\n"
               "aiff, au, voc, caf, flac, ogg, mp3, midi, xmi, mus, dmx,\n"
               "xm, it, mod, sf2; any other than wave searches as --unlimited\n"
               "does, each find with its format and size, saved in its own\n"
               "format (a SoundFont bank's sample as a wave)",
       .needs = "a list such as all or ogg,mp3",
       .read =
           [](Options& o, const std::string& value) {
             o.formats = ParseFormats(value);
             // Lets a --deep read after this one keep the named formats. In the other order --deep
             // has already stored every format and the assignment above replaces them, so
             // "--formats ogg --deep" and "--deep --formats ogg" both end with ogg alone.
             o.formatsChosen = true;
             // Has to follow the assignment, as FindsSounds() is asked about the options as they
             // now stand. The flag is raised but never lowered, so "--unlimited --formats wave"
             // remains unlimited.
             if (o.FindsSounds()) o.unlimited = true;
           }},
      {.id = Deep,
       .name = "--deep",
       .help = "everything at once: every sound format (unless --formats\n"
               "names some), also inside compressed data (ZIP entries,\n"
               "gzip, zlib, xz, bzip2, zstd, lz4, lzma) and streams inside\n"
               "them; a find inside is given by its address,\n"
               "OFFSET/CODEC[:MEMBER]/OFFSET..., a stream that did not\n"
               "decode whole is listed; searches as --unlimited does",
       .read =
           [](Options& o, const std::string&) {
             // The readers of --depth, --cap and --total-cap test this flag; they run in the later
             // pass, when it has its final value.
             o.deep = true;
             // Set here so that --deep works without --unlimited beside it, as in "extract --deep
             // FILE 1 DEST"; --numbers then also gets its wide bound.
             o.unlimited = true;
             // All formats are only the default of --deep: a list that --formats stored earlier
             // must not be overwritten.
             if (!o.formatsChosen) o.formats = FormatSet::All();
           }},
      {.id = Depth,
       .name = "--depth",
       .value = "N",
       .help = "with --deep: how many streams deep, 1 to 16 (default 8)",
       .needs = "a whole number such as 8",
       .read =
           [](Options& o, const std::string& value) {
             // Tested before the value is parsed, so "--depth 99" without --deep is answered with
             // the missing option, not with the range. "--depth 4 --deep" passes, since this
             // reader runs after that of --deep.
             if (!o.deep) throw UsageError("--depth goes with --deep");
             o.depth = ParseDepth(value);
           },
       // Whether --deep is there decides whether it is taken.
       .readLast = true},
      {.id = Cap,
       .name = "--cap",
       .value = "SIZE",
       .help = "with --deep: the most bytes one stream decodes to, with K,\n"
               "M or G for KiB, MiB or GiB (default 4G); a stream that\n"
               "would give more is listed as expansion capped",
       .needs = "a size such as 64M",
       .read =
           [](Options& o, const std::string& value) {
             // The misplaced entries of CommandTable() cannot replace this test. They cover
             // options that a form lacks, but extract and play take --cap in all their forms, and
             // so does scan --unlimited; there only this line notices that --deep is absent, as in
             // "play --cap 64M FILE 1".
             if (!o.deep) throw UsageError("--cap goes with --deep");
             // ParseCap() also reads --total-cap, so it is told which of the two options the text
             // belongs to.
             o.cap = ParseCap(value, "--cap");
           },
       .readLast = true},
      {.id = TotalCap,
       .name = "--total-cap",
       .value = "SIZE",
       .help = "with --deep: the fewest bytes all streams of one file may\n"
               "decode to together (default 1G; a file may give 200 times\n"
               "its size, if more): past it a stream is listed as total\n"
               "capped, and those after it as not searched",
       .needs = "a size such as 8G",
       .read =
           [](Options& o, const std::string& value) {
             // Needed for the same reason as in --cap: the forms that take --total-cap take it
             // with or without --deep.
             if (!o.deep) throw UsageError("--total-cap goes with --deep");
             o.totalCap = ParseCap(value, "--total-cap");
           },
       .readLast = true},
      {.id = Streams,
       .name = "--streams",
       .help = "with --deep: list every stream that did not decode whole on\n"
               "a line of its own, also those without finds (else summed up\n"
               "in one line by verdict)",
       .read = &Switch<&Options::streams>},
      {.id = Follow,
       .name = "--follow",
       .help = "with a folder as FILE: follow symbolic links below it\n"
               "(each folder is searched once); without, links are passed over",
       .read = &Switch<&Options::follow>},
      {.id = Jobs,
       .name = "--jobs",
       .value = "N",
       .help = "with a folder as FILE: search N files at once, 1 to 256\n"
               "(default: one per core); the output is the same",
       .needs = "a whole number such as 4",
       .read = [](Options& o, const std::string& value) { o.jobs = ParseJobs(value); }},
      {.id = Repair,
       .name = "--repair",
       .help = "save a damaged RIFF WAVE or AIFF find as a file that every\n"
               "reader opens: lengths rebuilt from the bytes there, whole\n"
               "frames, whole chunks after the data kept; a sound find is\n"
               "saved as it is",
       .read = &Switch<&Options::repair>},
      {.id = AsWav,
       .name = "--as-wav",
       .help = "save each find decoded into a plain wave (.wav): 16-bit\n"
               "PCM from 16-bit and smaller integer sources and lossy\n"
               "codecs, 24- and 32-bit PCM and float kept",
       .read = &Switch<&Options::asWav>},
  };
  return table;
}

// The first form of a command is its default, and a Required slot switches to another. "scan
// --json FILE" fills none and runs RunScan; "scan --unlimited --jsonl FILE" runs RunUnlimitedScan.
// For extract the switch is --all or --numbers, which also changes the operands from FILE NUMBER
// DEST to FILE DIR; --unlimited is optional in both its forms and selects nothing. A form's
// operands and its function belong together, as the function reads the operands by position or
// name.
const std::vector<CommandForm>& CommandTable() {
  using enum OptionId;
  // When an option is added to one form but not to its sibling, it needs a misplaced entry too;
  // options in a Required slot need none, as giving them selects the form. The order of the
  // entries decides which message wins: "scan --deep --depth 4 FILE" meets Deep before Depth, so
  // the user hears about --unlimited and not that --depth lacks --deep. play has a single form and
  // so no entries. Two ids in one slot, such as Force and SkipExisting, exclude each other; listed
  // as two slots they could be combined.
  static const std::vector<CommandForm> table = {
      {.name = "scan",
       .help = "searches FILE for embedded RIFF chunks and lists the finds",
       .forms = {{{Optional(Method), Optional(Formats), Optional(Json), Optional(Details),
                   Optional(Follow), Optional(Jobs)},
                  {"FILE"},
                  &RunScan},
                 {{Required({Unlimited}), Optional(Jsonl), Optional(Method), Optional(Formats),
                   Optional(Deep), Optional(Depth), Optional(Cap), Optional(TotalCap),
                   Optional(Streams), Optional(Details), Optional(Follow), Optional(Jobs)},
                  {"FILE"},
                  &RunUnlimitedScan}},
       .misplaced = {{Json, "--unlimited writes --jsonl, not --json"},
                     {Jsonl, "--jsonl needs --unlimited"},
                     {Deep, "--deep searches as --unlimited does"},
                     {Depth, "--depth goes with --deep"},
                     {Cap, "--cap goes with --deep"},
                     {TotalCap, "--total-cap goes with --deep"},
                     {Streams, "--streams goes with --deep"}}},
      {.name = "extract",
       .help = "searches FILE and copies find NUMBER (1 = the first) to DEST\n"
               "(- for standard output) or, with --all or --numbers, the finds\n"
               "into DIR (made if missing), each as STEM-NNNN-OFFSET.wav: STEM is\n"
               "FILE's name without its last extension, NNNN the find's number,\n"
               "OFFSET its offset in hex",
       .forms = {{{Optional(Unlimited), Optional(Method), Optional(Formats), Optional(Deep),
                   Optional(Depth), Optional(Cap), Optional(TotalCap), Optional({Repair, AsWav})},
                  {"FILE", "NUMBER", "DEST"},
                  &RunExtract},
                 {{Optional(Unlimited), Optional(Method), Optional(Formats), Optional(Deep),
                   Optional(Depth), Optional(Cap), Optional(TotalCap), Optional({Repair, AsWav}),
                   Optional(Json), Optional({Force, SkipExisting}), Optional(KeepFolders),
                   Required({All, Numbers}), Optional(Follow), Optional(Jobs)},
                  {"FILE", "DIR"},
                  &RunExtractAll}},
       .misplaced = {{Json, "--json and --force go with --all or --numbers"},
                     {Force, "--json and --force go with --all or --numbers"},
                     {SkipExisting, "--skip-existing goes with --all or --numbers"},
                     {KeepFolders, "--keep-folders goes with --all or --numbers"},
                     {Follow, "--follow and --jobs go with --all or --numbers and a folder"},
                     {Jobs, "--follow and --jobs go with --all or --numbers and a folder"}}},
      {.name = "play",
       .help = "searches FILE and plays find NUMBER to its end (Ctrl-C stops it)",
       .forms = {{{Optional(Method), Optional(Formats), Optional(Deep), Optional(Depth),
                   Optional(Cap), Optional(TotalCap)},
                  {"FILE", "NUMBER"},
                  &RunPlay}}},
  };
  return table;
}

const std::vector<Action>& ActionTable() {
  // The names in one row are equal spellings of one action, and the synopsis shows the first, so
  // --help has to stay ahead of -h and help.
  static const std::vector<Action> table = {
      {{"--help", "-h", "help"}, &PrintUsage},
      {{"--version"}, &PrintVersion},
  };
  return table;
}

}  // namespace tolvane::cli
