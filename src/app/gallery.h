#pragma once

#include <QSize>
#include <QString>

namespace lakvora::gallery {

// Writes a PNG of every screen into `dir` at `size`, each game screen before its first read and in mid-round,
// from fixture state on a scratch store and virtual time: no store, display or sound device is used. Needs
// the application object; returns the process's exit status and names what went wrong on stderr.
int run(const QString &dir, QSize size, const QString &assetRoot);

} // namespace lakvora::gallery
