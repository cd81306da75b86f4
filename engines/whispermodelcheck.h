#pragma once
// Checks a speech model file against its own header before the speech library reads it. The
// library trusts every size in the file: a damaged model with a valid header made it allocate
// without bound, read past its arrays, or fail later with an unreadable message ("map::at").
// The check walks the whole file without reading the weights: the hyper-parameters, the mel
// filter bank, the vocabulary and every tensor, whose name, shape, element type and byte count
// must be those the hyper-parameters call for, each tensor present once, and the file must end
// right after the last one.
//
// Any thread; reads the file (seeking over the weights), a few milliseconds for a large model.

#include <QString>

class WhisperModelCheck
{
public:
    // Empty when the file at `path` holds a complete model that agrees with its header, or when it
    // cannot be opened or does not start as a model file at all (the library refuses such a file
    // by itself, as it does a missing one). Otherwise what is wrong, in English, for the log.
    static QString damage(const QString &path);
    // For a file that is to become a model (a download about to replace one): empty only when it
    // opens, starts as a model file and damage() finds nothing in it. A file that is no model at
    // all counts here: installed, it would replace a good model by one the library refuses.
    static QString notAModel(const QString &path);
};
