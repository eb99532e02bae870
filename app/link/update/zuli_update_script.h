#pragma once

#include <QString>

namespace zuli_update {

// The install script's text; `signer` is the trusted signer's thumbprint or empty.
QString zuliApplyScript(const QString& dest, const QString& exe, qint64 pid, bool restart, const QString& work,
                        const QString& zip, const QString& signer);
// A PowerShell single-quoted literal of `text` that stays one literal whatever it holds.
QString psLiteral(const QString& text);

}  // namespace zuli_update
