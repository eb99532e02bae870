// The install script of the self-update: PowerShell that runs after the app has ended.
#include "link/update/zuli_update_script.h"

#include <QStringList>

namespace zuli_update {

QString psLiteral(const QString& text) {
  QString out = QStringLiteral("'");
  for (const QChar c : text) {
    out += c;
    // PowerShell ends a single-quoted string at any of these; doubled, each stands for itself.
    if (c == QChar(0x27) || c == QChar(0x2018) || c == QChar(0x2019) || c == QChar(0x201A) || c == QChar(0x201B))
      out += c;
  }
  return out + QLatin1Char('\'');
}

// The script waits for the app to end, then, with every error a stop:
// - finds the trusted signer (the build's, else the installed program's valid one) and
//   stops before touching anything when there is none;
// - unpacks the package into the unpack folder, refusing entries that would land
//   outside it, and checks that every program file (.exe, .dll and other PE files, and
//   the app library whatever its extension) carries a valid signature of that signer;
// - copies the package's top folder into a staging folder inside the program folder
//   (same volume, so the swap is renames), moves the program's entries that the package
//   replaces aside, and moves the new ones in;
// - on any failure logs it beside the package and puts the old entries back, so the
//   program folder holds the old program or the new one, never a mix;
// - with `restart`, starts whichever program is then in place.
QString zuliApplyScript(const QString& dest, const QString& exe, qint64 pid, bool restart, const QString& work,
                        const QString& zip, const QString& signer) {
  const QString id = QString::number(pid);
  QStringList lines{
      QStringLiteral("$zip = ") + psLiteral(zip) + QStringLiteral("; $work = ") + psLiteral(work) +
          QStringLiteral("; $dest = ") + psLiteral(dest) + QStringLiteral("; $exe = ") + psLiteral(exe) +
          QStringLiteral("; $signer = ") + psLiteral(signer) + QStringLiteral("; $lib = ") +
          psLiteral(QStringLiteral("data\\app.so")),
      QStringLiteral("$log = $zip + \".log\"; $stage = Join-Path $dest 'update.new'; $aside = Join-Path $dest "
                     "'update.old'; $placed = @(); $swapping = $false; $ok = $false"),
      QStringLiteral("Wait-Process -Id ") + id + QStringLiteral(" -Timeout 120 -ErrorAction SilentlyContinue"),
      QStringLiteral("if (Get-Process -Id ") + id +
          QStringLiteral(" -ErrorAction SilentlyContinue) { Add-Content -LiteralPath $log -Value (\"\" + (Get-Date) + "
                         "\" still running\"); exit 1 }"),
      QStringLiteral("Start-Sleep -Milliseconds 700"),
      QStringLiteral("$ErrorActionPreference = 'Stop'"),
      // The way back: new entries out, old ones from the aside folder in again.
      QStringLiteral("function Restore-Program {"),
      QStringLiteral("  foreach ($name in $placed) { Remove-Item -LiteralPath (Join-Path $dest $name) -Recurse -Force }"),
      QStringLiteral("  if (Test-Path -LiteralPath $aside) {"),
      QStringLiteral("    foreach ($item in @(Get-ChildItem -LiteralPath $aside -Force)) {"),
      QStringLiteral("      $target = Join-Path $dest $item.Name"),
      QStringLiteral("      if (Test-Path -LiteralPath $target) { Remove-Item -LiteralPath $target -Recurse -Force }"),
      QStringLiteral("      Move-Item -LiteralPath $item.FullName -Destination $target"),
      QStringLiteral("    }"),
      QStringLiteral("    Remove-Item -LiteralPath $aside -Recurse -Force"),
      QStringLiteral("  }"),
      QStringLiteral("}"),
      QStringLiteral("try {"),
      // Leftovers of an earlier run go first; while one stays, nothing is installed.
      QStringLiteral("  foreach ($old in @($stage, $aside)) { if (Test-Path -LiteralPath $old) { Remove-Item "
                     "-LiteralPath $old -Recurse -Force } }"),
      // Fail closed: without a trusted signer nothing is unpacked, let alone copied.
      QStringLiteral("  $trusted = $signer"),
      QStringLiteral("  if (-not $trusted) { $own = Get-AuthenticodeSignature -LiteralPath $exe; if ($own.Status -eq "
                     "'Valid') { $trusted = $own.SignerCertificate.Thumbprint } }"),
      QStringLiteral("  if (-not $trusted) { throw \"no trusted signer: the installed program is not signed and the "
                     "build names no signer\" }"),
      QStringLiteral("  if (Test-Path -LiteralPath $work) { Remove-Item -LiteralPath $work -Recurse -Force }"),
      QStringLiteral("  Add-Type -AssemblyName System.IO.Compression.FileSystem"),
      QStringLiteral("  $root = [System.IO.Path]::GetFullPath($work + '\\')"),
      QStringLiteral("  $archive = [System.IO.Compression.ZipFile]::OpenRead($zip); try { foreach ($entry in "
                     "$archive.Entries) { if (-not [System.IO.Path]::GetFullPath($root + "
                     "$entry.FullName).StartsWith($root, [System.StringComparison]::OrdinalIgnoreCase)) { throw "
                     "(\"outside the package: \" + $entry.FullName) } } } finally { $archive.Dispose() }"),
      QStringLiteral("  Expand-Archive -LiteralPath $zip -DestinationPath $work -Force -ErrorAction Stop"),
      QStringLiteral("  $src = Get-ChildItem -LiteralPath $work -Directory | Select-Object -First 1"),
      QStringLiteral("  if (-not $src) { throw \"empty update\" }"),
      QStringLiteral("  foreach ($need in @((Split-Path -Leaf $exe), $lib)) { if (-not (Test-Path -LiteralPath "
                     "(Join-Path $src.FullName $need) -PathType Leaf)) { throw (\"not a whole program: no \" + $need) "
                     "} }"),
      QStringLiteral("  $program = @(Get-ChildItem -LiteralPath $src.FullName -Recurse -File -Force | Where-Object { "
                     "$_.Extension -in '.exe', '.dll', '.so', '.ocx', '.sys', '.cpl', '.scr' -or $_.FullName -eq "
                     "(Join-Path $src.FullName $lib) })"),
      QStringLiteral("  foreach ($file in $program) { $sig = Get-AuthenticodeSignature -LiteralPath $file.FullName; if "
                     "($sig.Status -ne 'Valid' -or $sig.SignerCertificate.Thumbprint -ne $trusted) { throw (\"not "
                     "signed by the publisher: \" + $file.FullName) } }"),
      QStringLiteral("  robocopy $src.FullName $stage /E /R:5 /W:1 /NFL /NDL /NJH /NJS /NP | Out-Null"),
      QStringLiteral("  if ($LASTEXITCODE -ge 8) { throw \"copy failed (robocopy $LASTEXITCODE)\" }"),
      QStringLiteral("  [void][System.IO.Directory]::CreateDirectory($aside); $swapping = $true"),
      QStringLiteral("  foreach ($item in @(Get-ChildItem -LiteralPath $stage -Force)) {"),
      QStringLiteral("    $target = Join-Path $dest $item.Name"),
      QStringLiteral("    if (Test-Path -LiteralPath $target) { Move-Item -LiteralPath $target -Destination (Join-Path "
                     "$aside $item.Name) }"),
      QStringLiteral("    Move-Item -LiteralPath $item.FullName -Destination $target"),
      QStringLiteral("    $placed += $item.Name"),
      QStringLiteral("  }"),
      QStringLiteral("  $ok = $true"),
      QStringLiteral("} catch {"),
      QStringLiteral("  Add-Content -LiteralPath $log -Value (\"\" + (Get-Date) + \" \" + $_)"),
      QStringLiteral("  if ($swapping) { try { Restore-Program } catch { Add-Content -LiteralPath $log -Value (\"\" + "
                     "(Get-Date) + \" restore failed: \" + $_) } }"),
      QStringLiteral("}"),
      QStringLiteral("Remove-Item -LiteralPath $stage -Recurse -Force -ErrorAction SilentlyContinue"),
      QStringLiteral("if ($ok) { Remove-Item -LiteralPath $aside, $work, $zip -Recurse -Force -ErrorAction "
                     "SilentlyContinue }"),
  };
  if (restart)
    lines << QStringLiteral("Start-Process -FilePath $exe");
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

}  // namespace zuli_update
