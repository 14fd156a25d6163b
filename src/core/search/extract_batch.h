// Extraction in a helper process: folioquell-extract takes a batch of stored contents and writes their
// texts back one by one, within a processor-time, memory and output limit. A document that makes it crash
// or run out of time gets "no text" with the reason, and the rest of the batch goes on in a new helper.
#pragma once

#include "core/search/text_extract.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

struct xExtractJob
{
    int doc_id = 0;
    bool compressed = false;
    QString class_name;
    QByteArray stored; // the doc row's content as stored
};

struct xExtractLimits
{
    int cpu_seconds = 60;                       // processor time of one document in the helper
    int wall_seconds = 180;                     // wall-clock time of one document, its programs included
    qint64 memory_bytes = 2048LL * 1024 * 1024; // address space of the helper
    qint64 max_text_bytes = 32LL * 1024 * 1024; // UTF-8 text kept of one document (the rest is cut)
    int helpers = 0;                            // helper processes at once for ExtractTexts (0: one per core)
    xToolLimits tools;
};

struct xExtractOutcome
{
    int doc_id = 0;
    xExtractResult result;
};

// Path of the helper program: $FOLIOQUELL_EXTRACT_HELPER, beside this program, in the build's bin folder
// ($FOLIOQUELL_BINARY_DIR/bin) or on PATH. Empty when there is none.
QString ExtractHelperPath();

// Runs the jobs through helpers, calling on_result for each document in job order as its text arrives.
// cancelled is asked between documents; a cancelled run stops its helper and returns (documents not reached
// get no outcome). Throws xError when the helper cannot be found or started.
void RunExtractBatch(const QList<xExtractJob> &jobs, const xExtractLimits &limits,
                     const std::function<void(xExtractOutcome &&)> &on_result,
                     const std::function<bool()> &cancelled = {});

// The helper's side: reads the batch from standard input, writes the outcomes to standard output.
// Returns the exit status.
int RunExtractHelper();
