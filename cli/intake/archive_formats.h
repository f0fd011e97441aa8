// What libarchive's filters and formats mean to the unpacking
// (archive.cpp): which filters are decoded in this process, how each format
// ends and whether it needs seeking, and how a member's name is read.
#pragma once

#include <string>
#include <string_view>

struct archive;
struct archive_entry;

namespace qodds::unpack {

struct Filter {
    const char* name;
    int code;
    int (*enable)(struct archive*);
    std::string_view signature;
};

// Enables every filter that libarchive decodes in this process, and none
// that would run an outside program.
void EnableFiltersInProcess(struct archive* a);
// The filter of libarchive's code, if it is one of ours.
const Filter* FilterOfCode(int code);
// The filter left out whose data the FILE starts with, if any.
const Filter* RefusedFilter(std::string_view head);
// Every archive format the intake reads.
void EnableArchiveFormats(struct archive* a);

// The format without its variant.
int Base(int format);
// Formats read from the front to an end marker or to the end of the input.
bool ReadToTheEnd(int format);
// Why a format read by seeking may have failed on standard input; empty for
// one that reads forward.
std::string NeedsSeeking(int format);

// The member's name: UTF-8 where the archive marks it as Unicode, else its
// bytes.
std::string MemberName(struct archive* a, struct archive_entry* entry);

}  // namespace qodds::unpack
