// The verbs of canalix-cli. Each is a thin wrapper around the operation a
// screen calls: it takes the verb's arguments (after the verb itself), prints
// results on stdout and errors on stderr, in Spanish, and returns the exit code.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace canalix::cli {

using Args = std::vector<std::string>;

// init DIR: what start-up does to a data directory, without a window.
int initVerb(const Args& args);
// dump DIR TABLE: every record of a table as delimited text, in record order.
int dumpVerb(const Args& args);

// check DIR TABLE: the soundness of the table's index file.
int checkVerb(const Args& args);

// reorganize DIR: the automatic reorganisation, progress on stderr; exits 1
// with the refusal's message when another copy of the program is at work.
int reorganizeVerb(const Args& args);

// demo DIR: init, then the demonstration community; refused when the
// directory already holds members or parcels.
int demoVerb(const Args& args);

// backup DIR ARCHIVE: the manual backup of DIR's data files into ARCHIVE.
int backupVerb(const Args& args);
// restore DIR ARCHIVE [--yes]: the restore of ARCHIVE into DIR; asks its two
// questions on the terminal unless --yes answers them. Exits 1 with the
// reason when refused or failed, and when a question is answered no.
int restoreVerb(const Args& args);

// n19 DIR --year Y --number NN OUT [--pagados]: the Norma 19 remittance of
// the direct-debit receipts of period NN of year Y, written to OUT.
int n19Verb(const Args& args);
// sepa DIR --year Y --number NN OUT [--pagados]: the same as a SEPA file.
int sepaVerb(const Args& args);

// payments DIR FILE [--results OUT.DBF]: the bank's payments file processed
// as the receipts browser does; one line per record with its result.
int paymentsVerb(const Args& args);
// claims DIR --year Y OUT.pdf: the claim detail pages of every pending
// receipt of year Y, one page (or more) per member.
int claimsVerb(const Args& args);

// The data directory of a verb taking DIRECTORIO alone; null after printing
// the usage or the error when `args` is not one existing directory.
std::optional<std::filesystem::path> dataDirectoryArg(const Args& args, const std::string& usage);

// Prints `message` on stderr as an error of canalix-cli; returns exit code 1.
int fail(const std::string& message);

}  // namespace canalix::cli
