// The search: which document entries hold a keyword in their name, notes or content, with the dialog's
// options. Answered from the stored texts and their index; LinearSearch applies the same rules to every
// entry one by one and gives the same answer (it is the reference the index is checked against).
#pragma once

#include "core/db/doc_refs_ops.h"
#include "core/search/extract_batch.h"
#include "core/search/text_store.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class xDbLink;

struct xSearchOptions
{
    QString keyword;              // used exactly as typed
    bool in_name = true;          // "Search in document name"
    bool in_notes = true;         // "Search in document notes"
    bool case_insensitive = true; // "Case Insensitive"
    bool whole_words = false;     // "Whole words only"
    bool word = false;            // "Search in MS Word documents": every word-processor class, text files
    bool excel = false;           // "Search in Excel documents": every spreadsheet class
    bool presentations = false;   // "Search in presentations": every presentation class
    bool pdf = false;             // "Search in PDF documents" (with the recognised text of scanned pages)
    bool images = false;          // "Search in images (recognised text)"
    bool selected_folder = false; // "Selected folder" (else "All folders")
    int folder_id = 0;            // the chosen folder
    bool include_subfolders = true;
    // The languages pictures and scanned PDF pages are recognised in when their text is missing or was
    // read in other languages (OcrLanguages of the settings); empty: nothing is recognised, and pictures
    // without text count as without text.
    QString ocr_languages;

    // The content kinds the options look into.
    QSet<xContentKind> ContentKinds() const;
};

// The folders "Selected folder" admits: the folder and, with include_subfolders, every folder below it
// at any depth.
QSet<int> SearchFolderSet(xDbLink &link, int folder_id, bool include_subfolders);

// The matching documents in doc_id order. Texts not extracted yet count as no text.
QList<int> SearchDocuments(xDbLink &link, const xSearchOptions &options);
QList<int> LinearSearch(xDbLink &link, const xSearchOptions &options);

// The documents whose text the search needs and does not have (missing or stale).
QList<xTextWork> TextWorkForSearch(xDbLink &link, const xSearchOptions &options);

// How much of the search's documents a run could search: all of them, unless the extraction was stopped
// with texts still to make, whose documents were searched by name and notes only.
struct xSearchCoverage
{
    bool complete = true;
    // When not complete: the documents of the search (in its folders), and those whose content could be
    // searched.
    int searched = 0;
    int total = 0;
};

// The whole search as the dialog and the command line run it: the texts folded again if the upper-casing
// changed, missing or stale texts extracted (on every core unless limits say otherwise) and pictures
// recognised (progress over both and cancel as for ExtractTexts; a cancelled run searches what is there and
// says so in coverage), then SearchDocuments.
QList<int> RunSearch(xDbLink &link, const xSearchOptions &options, const xExtractLimits &limits,
                     const std::function<void(int, int)> &progress = {},
                     const std::function<bool()> &cancelled = {}, xSearchCoverage *coverage = nullptr);
