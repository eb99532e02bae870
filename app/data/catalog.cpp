#include "data/catalog.h"

#include "api/api.h"
#include "data/search/catalog_file.h"
#include "platform/app_end.h"
#include "platform/preferences.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif

// One save asked for by a caller that waits for it.
class SaveDone : public QObject {
  Q_OBJECT
public:
  bool finished = false;
  void finish() {
    finished = true;
    Q_EMIT done();
  }
Q_SIGNALS:
  void done();
};

// The whole list with its indexes; made on a worker thread, then swapped in.
struct Catalog::Contents {
  ProductStore store;
  CatalogCodes codes;
  CatalogIndex index;
};

// A save: the whole list's snapshot, or the records of the products changed since their rows were written.
struct Catalog::Job {
  bool whole = false;
  QString scope;
  std::optional<QDateTime> at;
  ProductStore::Snapshot snapshot;                 // a whole save
  std::vector<std::pair<int, ProductRecord>> rows;  // a save of rows, by position
  quint64 contents = 0;                            // the list it belongs to
  quint64 mark = 0;                                // the changes it holds
  std::vector<std::shared_ptr<SaveDone>> done;
};

namespace {

QString catalogPath() { return QString::fromLatin1("/api/v1/store/catalog"); }

// A load frees tens of megabytes on worker threads: once it is done they go back to
// the system rather than staying resident in the workers' heaps. Done here, after a
// load, and not by fixed process-wide thresholds, which would make every large
// buffer of the app (a receipt's page, a reply) fresh memory to fault in each time.
void returnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// What a load found, made on a worker thread.
struct Loaded {
  ProductStore store;
  ProductKeyList keys;
  std::optional<QDateTime> at;
  bool fromCache = false;
};

// The row key of the changed product at a position; rows sort in position order.
QString rowKey(int pos) { return Catalog::kChangedRowPrefix + QString::number(pos).rightJustified(10, QLatin1Char('0')); }

// The position a row key names; -1 when it names none.
int positionOf(const QString& key) {
  const QStringView digits = QStringView(key).mid(Catalog::kChangedRowPrefix.size());
  bool ok = false;
  const int pos = digits.size() == 10 ? digits.toInt(&ok) : -1;
  return ok && pos >= 0 ? pos : -1;
}

// Applies the stored changes: each product replaces the first with its id, or is appended.
void applyChanges(Loaded& l, const QList<QJsonObject>& changes) {
  QHash<qint64, int> wanted;
  for (const QJsonObject& o : changes)
    wanted.insert(Product(o).id(), -1);
  for (int pos = 0; pos < int(l.keys.size()); ++pos) {
    const auto it = wanted.find(l.keys[size_t(pos)].id);
    if (it != wanted.end() && *it < 0)
      *it = pos;
  }
  for (const QJsonObject& o : changes) {
    const qint64 id = Product(o).id();
    int& pos = wanted[id];
    if (pos >= 0) {
      l.keys[size_t(pos)] = l.store.replace(pos, o);
    } else {
      pos = l.store.size();
      l.keys.push_back(l.store.append(o));
    }
  }
}

// Applies the rows of changed products (in position order): each replaces the
// product at its position, or is appended when it lies past the end.
void applyRows(Loaded& l, const QList<std::pair<QString, QByteArray>>& rows, const QString& scope) {
  for (const auto& [key, text] : rows) {
    const int pos = positionOf(key);
    const auto products = pos >= 0 ? catalog_file::readChanges(text, scope) : std::nullopt;
    if (!products || products->size() != 1)
      continue;
    if (pos < l.store.size())
      l.keys[size_t(pos)] = l.store.replace(pos, products->first());
    else
      l.keys.push_back(l.store.append(products->first()));
  }
}

std::shared_ptr<Loaded> readCache(std::optional<QByteArray> text, std::optional<QByteArray> changes,
                                  const QList<std::pair<QString, QByteArray>>& rows, QString scope) {
  auto l = std::make_shared<Loaded>();
  if (!text)
    return l;
  auto parsed = catalog_file::parse(*text);
  text.reset();
  if (!parsed || parsed->scope != QJsonValue(scope))
    return l;
  l->store = std::move(parsed->store);
  l->keys = std::move(parsed->keys);
  l->fromCache = true;
  if (parsed->at.isString()) {
    const QDateTime t = QDateTime::fromString(parsed->at.toString(), Qt::ISODateWithMs);
    if (t.isValid())
      l->at = t;
  }
  if (changes)
    if (const auto list = catalog_file::readChanges(*changes, scope))
      applyChanges(*l, *list);
  applyRows(*l, rows, scope);
  return l;
}

}  // namespace

Catalog::Catalog(Preferences* prefs, QObject* parent)
    : QObject(parent), prefs_(prefs), c_(std::make_unique<Contents>()) {
  c_->index.build({}, {});
  saveTimer_.setSingleShot(true);
  connect(&saveTimer_, &QTimer::timeout, this, [this] { queueSave(false); });
  // A save still waiting when the app closes is written before it ends.
  app_end::onClose(this, [this] {
    if (saveTimer_.isActive() || saving_)
      QCoro::waitFor(flush());
  });
}

Catalog::~Catalog() = default;

std::unique_ptr<Catalog::Contents> Catalog::build(ProductStore store, ProductKeyList keys) {
  auto c = std::make_unique<Contents>();
  c->store = std::move(store);
  // The code lookup and the name search are made side by side.
  QFuture<void> codes = QtConcurrent::run([&c, &keys] { c->codes.build(keys); });
  const ProductStore* s = &c->store;
  c->index.build(keys, [s](int pos) { return s->name(pos); });
  codes.waitForFinished();
  return c;
}

void Catalog::set(std::unique_ptr<Contents> contents, std::optional<QDateTime> at, QString scope, bool fromCache) {
  // A save asked for but not yet begun belongs to the list being replaced: it is taken now.
  if (saveTimer_.isActive()) {
    saveTimer_.stop();
    queueSave(false);
  }
  c_ = std::move(contents);
  at_ = std::move(at);
  scope_ = std::move(scope);
  ++contentsSeq_;
  changedSince_.clear();
  cacheIsCurrent_ = fromCache;
  Q_EMIT changed();
}

QList<Product> Catalog::products() const {
  QList<Product> out;
  out.reserve(c_->store.size());
  for (int i = 0; i < c_->store.size(); ++i)
    out.append(Product(c_->store.record(i)));
  return out;
}

Product Catalog::product(int index) const { return Product(c_->store.record(index)); }

QCoro::Task<> Catalog::load(QString scope) {
  QPointer<Catalog> self(this);
  const quint64 seq = ++loadSeq_;
  const quint64 before = contentsSeq_;
  std::optional<QByteArray> text, changes;
  QList<std::pair<QString, QByteArray>> rows;
  if (prefs_) {
    text = co_await prefs_->readUtf8(kCacheKey);
    if (!self)
      co_return;
    changes = prefs_->utf8(kChangesKey);
    rows = prefs_->utf8WithPrefix(kChangedRowPrefix);
  }
  // Reading and indexing run on a worker thread.
  // The task is made before it is awaited: a lambda made inside a co_await
  // expression would have its captures destroyed twice by this compiler.
  auto reading = QtConcurrent::run([text = std::move(text), changes = std::move(changes), rows = std::move(rows), scope]() mutable {
    auto l = readCache(std::move(text), std::move(changes), rows, scope);
    auto contents = std::make_shared<std::unique_ptr<Contents>>(build(std::move(l->store), std::move(l->keys)));
    returnFreedMemory();
    return std::make_pair(l, contents);
  });
  const auto loaded = co_await reading;
  // A newer load wins; a refresh of this scope applied meanwhile is newer than the cache.
  if (!self || seq != loadSeq_ || (contentsSeq_ != before && scope_ == scope))
    co_return;
  const std::shared_ptr<Loaded>& l = loaded.first;
  set(std::move(*loaded.second), l->at, scope, l->fromCache);
}

QCoro::Task<> Catalog::refresh(Api* api) {
  QPointer<Catalog> self(this);
  const QString scope = scope_;
  const quint64 seq = ++refreshSeq_;
  ++refreshing_;
  Q_EMIT changed();

  std::exception_ptr failure;
  std::shared_ptr<std::unique_ptr<Contents>> contents;
  try {
    const QJsonObject answer = co_await api->get(catalogPath());
    const QJsonValue list = answer.value(QLatin1String("products"));
    if (!list.isArray())
      throw CatalogFormatError();
    const QJsonArray array = list.toArray();
    for (const QJsonValue& item : array)
      if (!item.isObject())
        throw CatalogFormatError();
    auto building = QtConcurrent::run([array] {
      ProductStore store;
      ProductKeyList keys;
      keys.reserve(size_t(array.size()));
      for (const QJsonValue& item : array)
        keys.push_back(store.append(item.toObject()));
      auto contents = std::make_shared<std::unique_ptr<Contents>>(build(std::move(store), std::move(keys)));
      returnFreedMemory();
      return contents;
    });
    contents = co_await building;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self)
    co_return;

  // A late answer never lands in another scope, nor over a newer refresh.
  if (!failure && scope == scope_ && seq > appliedSeq_) {
    appliedSeq_ = seq;
    set(std::move(*contents), QDateTime::currentDateTime(), scope_, false);
    co_await save();
    if (!self)
      co_return;
  }
  --refreshing_;
  Q_EMIT changed();
  if (failure)
    std::rethrow_exception(failure);
}

void Catalog::markChanged(int pos) { changedSince_.insert(pos, ++changes_); }

void Catalog::scheduleSave() {
  if (!saveTimer_.isActive())
    saveTimer_.start(kCoalesceMs);
}

void Catalog::queueSave(bool whole, std::shared_ptr<SaveDone> done) {
  if (!prefs_) {
    if (done)
      done->finish();
    return;
  }
  Job job;
  // A save of the same list not yet begun is served by this newer one.
  const bool merge = !jobs_.empty() && jobs_.back().contents == contentsSeq_;
  job.whole = whole || !cacheIsCurrent_ || (merge && jobs_.back().whole);
  job.scope = scope_;
  job.at = at_;
  // A sale's save takes the records of the products it changed, never the whole list.
  if (job.whole) {
    job.snapshot = c_->store.snapshot();
  } else {
    job.rows.reserve(size_t(changedSince_.size()));
    for (auto it = changedSince_.constBegin(); it != changedSince_.constEnd(); ++it)
      job.rows.emplace_back(it.key(), c_->store.record(it.key()));
    std::sort(job.rows.begin(), job.rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  job.contents = contentsSeq_;
  job.mark = changes_;
  if (done)
    job.done.push_back(std::move(done));
  if (merge) {
    for (auto& d : jobs_.back().done)
      job.done.push_back(std::move(d));
    jobs_.back() = std::move(job);
  } else {
    jobs_.push_back(std::move(job));
  }
  if (!saving_)
    auto running = runSaves();  // runs on by itself
}

QCoro::Task<> Catalog::runSaves() {
  saving_ = true;
  QPointer<Catalog> self(this);
  while (!jobs_.empty()) {
    auto job = std::make_shared<Job>(std::move(jobs_.front()));
    jobs_.pop_front();
    // The texts are made off the UI thread: the whole cache, or one row per changed product.
    auto writing = QtConcurrent::run([job]() -> QList<PrefChange> {
      QList<PrefChange> out;
      if (job->whole) {
        out.append(PrefChange{kCacheKey, catalog_file::write(job->scope, job->at, job->snapshot)});
        return out;
      }
      out.reserve(qsizetype(job->rows.size()));
      for (const auto& [pos, record] : job->rows)
        out.append(PrefChange{rowKey(pos), catalog_file::writeChange(job->scope, record)});
      return out;
    });
    QList<PrefChange> changes = co_await writing;
    if (!self)
      co_return;
    Preferences* prefs = prefs_;
    const bool whole = job->whole;
    // The whole cache ends the changes beside it, in the same write.
    if (whole) {
      if (prefs->contains(kChangesKey))
        changes.append(PrefChange{kChangesKey, std::nullopt});
      for (const QString& key : prefs->keys())
        if (key.startsWith(kChangedRowPrefix))
          changes.append(PrefChange{key, std::nullopt});
    }
    bool ok = true;
    // The texts are handed over, not copied: the store lets go of them off the UI thread.
    if (changes.size() == 1)
      ok = co_await prefs->setUtf8(changes.first().key, std::move(*changes.first().text));
    else if (!changes.isEmpty())
      ok = co_await prefs->apply(std::move(changes));
    if (!self)
      co_return;
    if (ok && job->contents == contentsSeq_) {
      cacheIsCurrent_ = cacheIsCurrent_ || whole;
      for (auto it = changedSince_.begin(); it != changedSince_.end();)
        it = it.value() <= job->mark ? changedSince_.erase(it) : std::next(it);
    }
    Q_EMIT saved(whole);
    for (auto& d : job->done)
      d->finish();
  }
  saving_ = false;
  Q_EMIT savesIdle();
}

QCoro::Task<> Catalog::save() {
  auto done = std::make_shared<SaveDone>();
  saveTimer_.stop();
  queueSave(true, done);
  if (!done->finished)
    co_await qCoro(done.get(), &SaveDone::done);
}

QCoro::Task<> Catalog::flush() {
  QPointer<Catalog> self(this);
  if (saveTimer_.isActive()) {
    saveTimer_.stop();
    queueSave(false);
  }
  while (self && saving_)
    co_await qCoro(this, &Catalog::savesIdle);
}

QList<int> Catalog::searchPositions(const QString& query, int limit) const { return c_->index.search(query, limit); }

QList<Product> Catalog::search(const QString& query, int limit) const {
  QList<Product> out;
  const QList<int> positions = c_->index.search(query, limit);
  out.reserve(positions.size());
  for (int pos : positions)
    out.append(Product(c_->store.record(pos)));
  return out;
}

std::optional<Product> Catalog::byCode(const QString& code) const {
  const auto pos = c_->codes.byCode(code.trimmed().toUtf8(), c_->store);
  if (!pos)
    return std::nullopt;
  return Product(c_->store.record(*pos));
}

std::optional<Product> Catalog::byId(qint64 id) const {
  const int pos = c_->codes.byId(id);
  if (pos < 0)
    return std::nullopt;
  return Product(c_->store.record(pos));
}

void Catalog::upsert(const Product& product) {
  const qint64 id = product.id();
  int pos = c_->codes.byId(id);
  ProductKeys keys;
  if (pos >= 0) {
    keys = c_->store.replace(pos, product.json());
  } else {
    pos = c_->store.size();
    keys = c_->store.append(product.json());
    c_->codes.enterId(id, pos);
  }
  c_->codes.enterBarcode(keys.barcode, pos);
  c_->index.update(pos, keys);
  if (c_->index.wantsRebuild()) {
    ProductKeyList all;
    all.reserve(size_t(c_->store.size()));
    for (int i = 0; i < c_->store.size(); ++i)
      all.push_back(c_->store.keys(i));
    const ProductStore* s = &c_->store;
    c_->index.build(all, [s](int p) { return s->name(p); });
  }
  // Stored with the next save.
  markChanged(pos);
  Q_EMIT changed();
}

void Catalog::applySold(const QMap<qint64, double>& quantities) {
  for (auto it = quantities.constBegin(); it != quantities.constEnd(); ++it) {
    const int pos = c_->codes.byId(it.key());
    if (pos < 0 || !std::isfinite(it.value()))
      continue;
    QJsonObject json = c_->store.json(pos);
    json.insert(QLatin1String("stock"), Product(json).stock() - it.value());
    c_->store.replace(pos, json);
    markChanged(pos);
  }
  scheduleSave();
  Q_EMIT changed();
}

int Catalog::count() const { return c_->store.size(); }

size_t Catalog::indexBytes() const { return c_->index.memoryBytes(); }

size_t Catalog::memoryBytes() const {
  return c_->store.memoryBytes() + c_->index.memoryBytes() + c_->codes.memoryBytes();
}

#include "catalog.moc"
