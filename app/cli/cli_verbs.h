// The verbs of canalix-cli. Each is a thin wrapper around the operation a
// screen calls: it takes the verb's arguments (after the verb itself), prints
// results on stdout and errors on stderr, in Spanish, and returns the exit code.
#pragma once

#include <string>
#include <vector>

namespace canalix::cli {

using Args = std::vector<std::string>;

// init DIR: what start-up does to a data directory, without a window.
int initVerb(const Args& args);

// dump DIR TABLE [--order N|TAG] [--scope TOP BOTTOM]: the records of a
// table as delimited text, in record order or in an order and its scope.
int dumpVerb(const Args& args);

// check DIR [TABLE]: the soundness of a table, or of every table of the
// catalogue, and of its index file; exits 1 when anything is wrong.
int checkVerb(const Args& args);

// append DIR TABLE FILE --sdf|--delimited [DELIM]: the lines of a text file
// added to a table, record by record, as a running copy adds them.
int appendVerb(const Args& args);

// copy DIR TABLE FILE --sdf|--delimited [DELIM]: the records of a table
// written to a text file in the table's own bytes.
int copyVerb(const Args& args);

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
// sepa DIR --year Y --number NN OUT [--pagados] [--xml]: the same as a SEPA
// file, flat (Cuaderno 19-14) or, with --xml, ISO 20022 pain.008.001.02.
int sepaVerb(const Args& args);
// import-readings DIR FILE --number N: the reading import (a .PRN or a CSV)
// and the writing of the readings into the parcels.
int importReadingsVerb(const Args& args);
// generate DIR --year Y --number NN [...]: the bulk generation of a period.
int generateVerb(const Args& args);

// payments DIR FILE [--results OUT.DBF]: the bank's payments file processed
// as the receipts browser does; one line per record with its result.
int paymentsVerb(const Args& args);
// returns DIR FILE [--listado PDF]: the bank's returned debits (flat
// Cuaderno 19-14 returns file or pain.002 status report) applied as the
// receipts browser's "Devoluciones" does; one line per return with its result.
int returnsVerb(const Args& args);
// claims DIR --year Y OUT.pdf: the claim detail pages of every pending
// receipt of year Y, one page (or more) per member.
int claimsVerb(const Args& args);


// Prints `message` on stderr as an error of canalix-cli; returns exit code 1.
int fail(const std::string& message);

}  // namespace canalix::cli
