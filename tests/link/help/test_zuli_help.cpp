// Help topics, questions and support tickets against the HTTPS test backend, and
// the help page's logic without a window.
#include "i18n/i18n.h"
#include "link/help/zuli_help.h"
#include "link/help/zuli_help_page.h"
#include "link/zuli_link_text.h"
#include "ui/snack_bar.h"
#include "link/zuli_rig.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kTopics = QStringLiteral("/api/v1/help/app/business");
const QString kAsk = QStringLiteral("/api/v1/help/ask");
const QString kTicket = QStringLiteral("/api/v1/help/ticket");
// The order counts as well as the names: this is compared with the keys in the order they stand in
// the text.
const QStringList kTopicKeys{"id", "cat", "icon", "title", "route", "summary", "purpose",
                             "who", "steps", "flow", "tips", "related", "tags"};

// A topic without an id adds an empty string, so the result has as many entries as the list and a
// missing id shows up in a comparison.
QStringList ids(const QJsonArray& topics) {
  QStringList out;
  for (const QJsonValue& t : topics)
    out << t.toObject().value("id").toString();
  return out;
}

// The keys of every object one level inside the outer object's list, in written order.
QList<QStringList> keysAsWritten(const QString& text) {
  // QJsonObject sorts its keys and keeps one of each, so a decoded topic cannot show how it was
  // written. This scans the raw text instead and expects well-formed JSON with an object
  // outermost.
  QList<QStringList> out;
  int depth = 0;
  bool inString = false;
  QString current;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // Inside a string, brackets and braces are plain text and must not change the depth.
    if (inString) {
      if (c == '\\') {
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // string. Escapes are not decoded, which only matters for keys that contain them.
        current += text[++i];
        continue;
      }
      if (c == '"') {
        inString = false;
        // A separate index looks ahead past spaces, so the main loop still goes over those
        // characters itself.
        int j = i + 1;
        while (j < text.size() && text[j].isSpace())
          ++j;
        // Only a key is followed by a colon; a value is followed by a comma or a closing bracket.
        // Depth 3 is the topic itself: the outer object is 1, its list 2. Strings in a topic's
        // "steps" are at depth 4 and are passed over.
        if (depth == 3 && j < text.size() && text[j] == ':')
          out.last() << current;
      } else {
        current += c;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
      current.clear();
    } else if (c == '{' || c == '[') {
      ++depth;
      // A new row starts for an object at depth 3 and not for a list there, so out.last() above
      // always means the topic being read.
      if (c == '{' && depth == 3)
        out.append(QStringList());
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return out;
}

}  // namespace

// Every test and data row gets a fresh ZuliRig, with its own backend and preferences, so stored
// topics, faults and ticket numbers do not carry over. The language, the URL opener and the
// SnackBar are shared by the whole process and have to be set back by hand.
class TestZuliHelp : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() {
    rig = std::make_unique<ZuliRig>();
    url_opener::setCurrent(&opener);
    // The expected texts below are English, and the language outlives a test, so it is set afresh
    // even if the test before stopped halfway through with another one.
    i18n::appLang().set(QStringLiteral("en"));
  }
  void cleanup() {
    url_opener::setCurrent(nullptr);
    rig.reset();
  }

  void twelveBuiltInTopicsWithEveryKey() {
    const QJsonArray topics = zuli_help::decode(zuli_help::builtInTopicsText());
    QCOMPARE(topics.size(), 12);
    const auto written = keysAsWritten(zuli_help::builtInTopicsText());
    // The same count in the raw text as after decoding shows that decode() dropped no entry.
    QCOMPARE(written.size(), 12);
    for (const QStringList& keys : written)
      QCOMPARE(keys, kTopicKeys);
    QSet<QString> seen;
    for (const QJsonValue& v : topics) {
      const QJsonObject t = v.toObject();
      QVERIFY(!seen.contains(t.value("id").toString()));
      seen.insert(t.value("id").toString());
      // The loop variable is also the failure message, so a failing check names the key that is
      // empty.
      for (const char* text : {"id", "cat", "icon", "title", "route", "summary", "purpose", "who"})
        QVERIFY2(!t.value(text).toString().isEmpty(), text);
      for (const char* list : {"steps", "flow", "tips", "tags"}) {
        QVERIFY2(!t.value(list).toArray().isEmpty(), list);
        for (const QJsonValue& item : t.value(list).toArray())
          QVERIFY(item.isString() && !item.toString().isEmpty());
      }
      // Unlike the four lists above, "related" may be empty, but it must be a list, and each entry
      // must be the id of a built-in topic, or a link would lead nowhere.
      QVERIFY(t.value("related").isArray());
      for (const QJsonValue& r : t.value("related").toArray())
        QVERIFY2(ids(topics).contains(r.toString()), qPrintable(r.toString()));
    }
  }

  void decodingTopicLists_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");
    // The number and the text between the two objects are left out, and the order of the rest is
    // kept.
    QTest::newRow("object form, non-objects dropped") << R"({"topics":[{"id":"a"},3,"x",{"id":"b"}]})" << QStringList{"a", "b"};
    QTest::newRow("list form") << R"([{"id":"a"}])" << QStringList{"a"};
    QTest::newRow("topics not a list") << R"({"topics":{"id":"a"}})" << QStringList{};
    QTest::newRow("no topics") << R"({"id":"a"})" << QStringList{};
    QTest::newRow("not JSON") << "topics" << QStringList{};
  }
  void decodingTopicLists() {
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    // The leading :: is needed because the fetched column named ids hides the function of the same
    // name.
    QCOMPARE(::ids(zuli_help::decode(text)), ids);
  }

  void savedTopicsOrTheBuiltInOnes() {
    QCOMPARE(QCoro::waitFor(zuli_help::zuliHelpSaved()).size(), 12);
    rig->prefs.values.insert("zuli.help.topics", R"([{"id":"kept"}])");
    QCOMPARE(ids(QCoro::waitFor(zuli_help::zuliHelpSaved())), QStringList{"kept"});
    // A stored list that is valid but empty counts as nothing saved; taking it as it is would
    // leave the page without any help.
    rig->prefs.values.insert("zuli.help.topics", "[]");
    QCOMPARE(QCoro::waitFor(zuli_help::zuliHelpSaved()).size(), 12);
  }

  void fetchedTopicsAreStored() {
    const auto topics = QCoro::waitFor(zuli_help::zuliHelpRefresh());
    QVERIFY(topics);
    QCOMPARE(ids(*topics), QStringList({"till-scan", "pay-upi", "printer-setup", "offline-bills"}));
    // The stored text is read back through decode(), the same way a later start reads it.
    QCOMPARE(ids(zuli_help::decode(rig->prefs.value("zuli.help.topics").toString())), ids(*topics));
    QVERIFY(!rig->backend.requests(kTopics).first().hasHeader("Cookie"));
  }

  void aFetchWithoutTopicsGivesNone_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty list") << 200 << QByteArray("{\"topics\":[]}");
    QTest::newRow("not found") << 404 << QByteArray("{\"error\":\"No help for this app.\"}");
    QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    // Status 0 is this table's own mark for a refused connection; no reply is built for it.
    QTest::newRow("no answer") << 0 << QByteArray();
  }
  void aFetchWithoutTopicsGivesNone() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    rig->prefs.values.insert("zuli.help.topics", R"([{"id":"kept"}])");
    if (status)
      rig->backend.setFault(kTopics, BackendFault::answer(BackendReply::raw(status, body, "application/json")));
    else
      rig->backend.setRefuseConnections(true);
    QVERIFY(!QCoro::waitFor(zuli_help::zuliHelpRefresh()));
    // A fetch that gives nothing must leave the copy from an earlier one alone, since that is what
    // the page shows when offline.
    QCOMPARE(rig->prefs.value("zuli.help.topics").toString(), QStringLiteral(R"([{"id":"kept"}])"));
  }

  void aFailedStoreGivesNone() {
    // The fetch itself succeeds here. It still gives none, because topics count as fetched only
    // once they are stored.
    rig->prefs.failWrites = true;
    QVERIFY(!QCoro::waitFor(zuli_help::zuliHelpRefresh()));
  }

  void postsGiveTheAnswerWithItsStatus() {
    const auto ok = QCoro::waitFor(zuli_help::post("ask", QJsonObject{{"app", "business"}, {"question", "upi"}, {"lang", "en"}}));
    QVERIFY(ok);
    // The HTTP status is put into the returned object under "_status", beside the server's own
    // keys.
    QCOMPARE(ok->value("_status").toInt(), 200);
    QVERIFY(ok->value("answer").toString().contains("Taking UPI payments"));
    const auto refused = QCoro::waitFor(zuli_help::post("ticket", QJsonObject{{"app", "business"}}));
    // A refusal with a JSON object as its body is still an answer, so the caller can tell 422 from
    // a lost connection. None is kept for replies that hold no object.
    QVERIFY(refused);
    QCOMPARE(refused->value("_status").toInt(), 422);
    const BackendRequest sent = rig->backend.requests(kTicket).first();
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(!sent.hasHeader("Cookie"));

    // Valid JSON and status 200 are not enough: a list has no place for the status and gives none.
    rig->backend.setFault(kAsk, BackendFault::answer(BackendReply::raw(200, "[1]", "application/json")));
    QVERIFY(!QCoro::waitFor(zuli_help::post("ask", QJsonObject())));
    rig->backend.setFault(kAsk, BackendFault::answer(BackendReply::raw(502, "<html>Bad gateway</html>", "text/html")));
    QVERIFY(!QCoro::waitFor(zuli_help::post("ask", QJsonObject())));
    // The server handles this request but the reply is lost. Sending it again could do the work
    // twice, and for a ticket that would mean two tickets.
    rig->backend.setFault(kAsk, BackendFault::dropAfterCommit());
    QVERIFY(!QCoro::waitFor(zuli_help::post("ask", QJsonObject{{"app", "business"}, {"question", "upi"}, {"lang", "en"}})));
    // One good question, the list, the 502 and the dropped one make 4; a fifth would be a retry.
    QCOMPARE(rig->backend.requests(kAsk).size(), 4);  // the dropped one went out once
  }

  // First start without a connection: the built-in topics and the offline line.
  void aPageOfflineShowsTheBuiltInTopics() {
    rig->backend.setRefuseConnections(true);
    ZuliHelpPageState page;
    QCoro::waitFor(page.load());
    QCOMPARE(page.topicList()->rowCount(), 12);
    QVERIFY(page.offline());
  }

  void aPageShowsTheFetchedTopics() {
    ZuliHelpPageState page;
    QCoro::waitFor(page.load());
    QVERIFY(!page.offline());
    QCOMPARE(page.topicList()->shownIds(), QStringList({"till-scan", "pay-upi", "printer-setup", "offline-bills"}));
  }

  void anEmptyAnswerKeepsTheSavedTopics() {
    rig->prefs.values.insert("zuli.help.topics", R"([{"id":"kept","title":"Kept"}])");
    rig->suite().insert("help_topics", QJsonArray());
    ZuliHelpPageState page;
    QCoro::waitFor(page.load());
    QCOMPARE(page.topicList()->shownIds(), QStringList{"kept"});
    // The server did answer, but with no topics, and the page treats that like having no
    // connection: saved topics and the offline line.
    QVERIFY(page.offline());
  }

  void searching_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("empty") << "" << QStringList{"till-scan", "pay-upi", "printer-setup", "offline-bills"};
    QTest::newRow("only spaces") << "   \t " << QStringList{"till-scan", "pay-upi", "printer-setup", "offline-bills"};
    // Each word is looked for by itself and without regard to case, so the double space adds no
    // empty word and the order does not matter.
    QTest::newRow("two words, any order") << "QR  upi" << QStringList{"pay-upi"};
    QTest::newRow("a word in a tag, one in a step") << "bluetooth test" << QStringList{"printer-setup"};
    // Parts of words match too. "scan" is the whole search here, and it finds the UPI topic as
    // well as the one with scan in its id.
    QTest::newRow("inside words") << "scan" << QStringList{"till-scan", "pay-upi"};
    QTest::newRow("one word missing") << "upi printer" << QStringList{};
  }
  void searching() {
    QFETCH(QString, query);
    QFETCH(QStringList, shown);
    ZuliHelpPageState page;
    QCoro::waitFor(page.load());
    page.setQuery(query);
    QCOMPARE(page.topicList()->shownIds(), shown);
  }

  void theSearchTextOfATopic() {
    const QJsonObject t{{"title", "Title"}, {"summary", "Sum"}, {"purpose", "Why"}, {"tags", QJsonArray{"T1", "t2"}},
                        {"steps", QJsonArray{"Step A"}}, {"tips", QJsonArray{"not searched"}}};
    // The fields are joined by single spaces in a fixed order, title, summary, purpose, tags,
    // steps, and put in lower case. Tips are left out, so a word found only in a tip does not find
    // its topic.
    QCOMPARE(ZuliHelpPageState::text(t), QStringLiteral("title sum why t1 t2 step a"));
  }

  void askingAQuestion() {
    ZuliHelpPageState page;
    QCoro::waitFor(page.load());
    page.setQuestion("   ");
    QCoro::waitFor(page.sendQuestion());
    // A question of spaces only is dropped before it reaches the list, so no row is left waiting
    // for an answer.
    QCOMPARE(page.chatList()->rowCount(), 0);

    QSignalSpy asking(&page, &ZuliHelpPageState::askingChanged);
    page.setQuestion("  How do I take UPI?  ");
    // A QCoro task runs at once up to its first wait, so the checks below see the page between
    // sending and answer. The task is kept so that it can be waited for later.
    auto running = page.sendQuestion();
    QVERIFY(page.asking());
    QCOMPARE(page.question(), QString());
    QCOMPARE(page.chatList()->rowCount(), 1);
    // An empty optional marks a question still waiting. An answer that came back without text is
    // an empty string instead.
    QVERIFY(!page.chatList()->at(0).answer);
    // Only one question waits at a time.
    page.setQuestion("Another");
    QCoro::waitFor(page.sendQuestion());
    QCOMPARE(page.chatList()->rowCount(), 1);
    // Tasks can only be moved, so the waiting takes it over and running must not be used after
    // this.
    QCoro::waitFor(std::move(running));
    QVERIFY(!page.asking());
    // One change to true and one to false. The question refused in between must not have touched
    // the flag.
    QCOMPARE(asking.size(), 2);
    const Chat& chat = page.chatList()->at(0);
    QCOMPARE(chat.question, QStringLiteral("How do I take UPI?"));
    QCOMPARE(*chat.answer, QStringLiteral("See Taking UPI payments: it explains this step by step."));
    QCOMPARE(chat.sources.size(), 1);
    const auto sent = rig->backend.requests(kAsk).first().json();
    QCOMPARE(*sent, (QJsonObject{{"app", "business"}, {"question", "How do I take UPI?"}, {"lang", "en"}}));

    // The newest question goes on top.
    page.setQuestion("printer");
    QCoro::waitFor(page.sendQuestion());
    QCOMPARE(page.chatList()->at(0).question, QStringLiteral("printer"));
    QCOMPARE(page.chatList()->at(1).question, QStringLiteral("How do I take UPI?"));
  }

  void answerTexts_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("sources");
    // The markers ** are taken out and their text kept. Of the two sources only the object counts,
    // so one is left.
    QTest::newRow("bold markers removed") << 200 << QByteArray(R"({"answer":"Tap **Pay**, then **UPI**.","sources":[{"id":"a","title":"A"},"x"]})")
                                          << "Tap Pay, then UPI." << 1;
    QTest::newRow("markup stays text") << 200 << QByteArray(R"({"answer":"<b>bold</b> <img src=x>"})") << "<b>bold</b> <img src=x>" << 0;
    // For 429 the page's own text wins over the answer in the body. With 503 in the next row, the
    // server's answer is shown.
    QTest::newRow("too many") << 429 << QByteArray(R"({"answer":"slow down"})") << "Too many requests — please try again later." << 0;
    QTest::newRow("error with an answer") << 503 << QByteArray(R"({"answer":"Help is resting."})") << "Help is resting." << 0;
    // The row gets an empty answer rather than none, so it no longer counts as waiting.
    QTest::newRow("error without one") << 500 << QByteArray(R"({"error":"down"})") << "" << 0;
    // A reply that cannot be read is reported like a missing connection, since post() gives none
    // for both.
    QTest::newRow("no JSON object") << 200 << QByteArray("oops") << "No internet — showing the help saved on this device." << 0;
  }
  void answerTexts() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, answer);
    QFETCH(int, sources);
    rig->backend.setFault(kAsk, BackendFault::answer(BackendReply::raw(status, body, "application/json")));
    ZuliHelpPageState page;
    page.setQuestion("q");
    QCoro::waitFor(page.sendQuestion());
    QCOMPARE(*page.chatList()->at(0).answer, answer);
    QCOMPARE(page.chatList()->at(0).sources.size(), sources);
  }

  void aQuestionWithoutAConnection() {
    rig->backend.setRefuseConnections(true);
    ZuliHelpPageState page;
    page.setQuestion("q");
    QCoro::waitFor(page.sendQuestion());
    QCOMPARE(*page.chatList()->at(0).answer, QStringLiteral("No internet — showing the help saved on this device."));
  }

  // A source chip clears the search and lists its topic first, open.
  void aSourceChipFocusesItsTopic() {
    ZuliHelpPageState page;
    QCoro::waitFor(page.load());
    // The search hides every topic but one, so the four ids further down also show that focusing
    // cleared it.
    page.setQuery("bluetooth");
    page.setQuestion("offline sync");
    QCoro::waitFor(page.sendQuestion());
    QCOMPARE(page.chatList()->sourceId(0, 0), QStringLiteral("offline-bills"));
    page.focusSource(0, 0);
    QCOMPARE(page.query(), QString());
    QCOMPARE(page.focus(), QStringLiteral("offline-bills"));
    ZuliHelpTopicList* list = page.topicList();
    // The focused topic moves to the front and the others keep their order behind it.
    QCOMPARE(list->shownIds(), QStringList({"offline-bills", "till-scan", "pay-upi", "printer-setup"}));
    const QModelIndex first = list->index(0);
    QVERIFY(list->data(first, ZuliHelpTopicList::OpenRole).toBool());
    // The key ends in whether the card is the focus, so one topic has two keys, and each keeps its
    // own open state.
    QCOMPARE(list->data(first, ZuliHelpTopicList::TileKeyRole).toString(), QStringLiteral("help-offline-bills-true"));
    QVERIFY(!list->data(list->index(1), ZuliHelpTopicList::OpenRole).toBool());
    QCOMPARE(list->data(list->index(1), ZuliHelpTopicList::TileKeyRole).toString(), QStringLiteral("help-till-scan-false"));
  }

  // A card's open state is kept under its key; a change of focus starts it afresh.
  void openStateFollowsTheKey() {
    ZuliHelpPageState page;
    QCoro::waitFor(page.load());
    ZuliHelpTopicList* list = page.topicList();
    list->setOpen(1, true);  // pay-upi, not the focus
    QVERIFY(list->data(list->index(1), ZuliHelpTopicList::OpenRole).toBool());
    page.focusOn("pay-upi");
    QCOMPARE(list->topicId(0), QStringLiteral("pay-upi"));
    QVERIFY(list->data(list->index(0), ZuliHelpTopicList::OpenRole).toBool());  // open as the focus
    // This closes the card under "help-pay-upi-true" only. The state set earlier sits under
    // "help-pay-upi-false" and stays open.
    list->setOpen(0, false);
    page.focusOn("till-scan");
    // With the focus on till-scan, pay-upi is back in its usual place, row 1, and goes by its
    // "false" key again.
    QCOMPARE(list->topicId(1), QStringLiteral("pay-upi"));
    QVERIFY(list->data(list->index(1), ZuliHelpTopicList::OpenRole).toBool());  // its state as a plain card came back
  }

  void cardTexts() {
    ZuliHelpTopicList list;
    list.setTopics(QJsonArray{QJsonObject{{"id", "x"}, {"title", "T"}, {"steps", QJsonArray{"a", "b"}}, {"tips", QJsonArray{"t"}}}});
    // Row 0 of the topics is shown and nothing has the focus. setTopics() comes first, because the
    // shown rows are indexes into that list.
    list.show({0}, QString());
    const QModelIndex i = list.index(0);
    // The topic has no icon, so the book stands in. Missing lists and texts come out empty
    // instead.
    QCOMPARE(list.data(i, ZuliHelpTopicList::IconRole).toString(), QStringLiteral("📘"));
    QCOMPARE(list.data(i, ZuliHelpTopicList::StepsRole).toStringList(), QStringList({"1. a", "2. b"}));
    QCOMPARE(list.data(i, ZuliHelpTopicList::TipsRole).toStringList(), QStringList({"• t"}));
    QCOMPARE(list.data(i, ZuliHelpTopicList::FlowRole).toStringList(), QStringList());
    QCOMPARE(list.data(i, ZuliHelpTopicList::SummaryRole).toString(), QString());
  }

  void aTicketNeedsAContactAndAMessage_data() {
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("message");
    // Spaces and line breaks alone do not count as a contact or a message.
    QTest::newRow("no contact") << "  " << "The printer stopped";
    QTest::newRow("no message") << "98450 12345" << "\n ";
  }
  void aTicketNeedsAContactAndAMessage() {
    QFETCH(QString, contact);
    QFETCH(QString, message);
    ZuliHelpPageState page;
    QCOMPARE(QCoro::waitFor(page.contact("Asha", contact, message)),
             QStringLiteral("Please write your message and a phone number or email."));
    QCOMPARE(SnackBar::instance().text(), QStringLiteral("Please write your message and a phone number or email."));
    // The check comes before the network: nothing may reach the server for an incomplete ticket.
    QVERIFY(rig->backend.requests(kTicket).isEmpty());
  }

  void aTicketIsSent() {
    ZuliHelpPageState page;
    QCOMPARE(QCoro::waitFor(page.contact("  ", " asha@example.com ", "  The printer stopped. ")),
             QStringLiteral("Thank you — we will reply on your phone or email. Ticket no. T-1001"));
    // The contact and the message are trimmed. The name may be left blank and is then sent as an
    // empty text, not left out.
    QCOMPARE(*rig->backend.requests(kTicket).first().json(),
             (QJsonObject{{"app", "business"}, {"name", ""}, {"contact", "asha@example.com"}, {"message", "The printer stopped."}}));
  }

  // One ticket per opened dialog: a Send before the dialog opened, a second Send, or a
  // Send after it began to close sends nothing.
  void oneTicketPerOpenedDialog() {
    ZuliHelpPageState page;
    // The SnackBar is one object for the whole process and may still hold the same thank-you text
    // from an earlier test. Without this the wait below could pass before anything was sent.
    SnackBar::instance().show(QStringLiteral("-"));
    page.sendTicket("", "98450 12345", "Help");
    page.openContact();
    page.sendTicket("", "98450 12345", "Help");
    page.sendTicket("", "98450 12345", "Help");
    // sendTicket() returns before the answer is there, so the result is polled.
    QTRY_COMPARE(SnackBar::instance().text(), QStringLiteral("Thank you — we will reply on your phone or email. Ticket no. T-1001"));
    // One request for three calls: the first came before openContact(), and the third found the
    // dialog's one ticket already spent.
    QCOMPARE(rig->backend.requests(kTicket).size(), 1);
    page.openContact();
    page.closeContact();
    // closeContact() takes the right to send away although no ticket went out, and only the next
    // openContact() gives it back.
    page.sendTicket("", "98450 12345", "Help");
    page.openContact();
    page.sendTicket("", "98450 12345", "Again");
    QTRY_COMPARE(rig->backend.requests(kTicket).size(), 2);
    // The number T-1002 follows T-1001 directly, so the server made no ticket for the calls that
    // were dropped.
    QTRY_VERIFY(SnackBar::instance().text().endsWith(QStringLiteral("T-1002")));
    QCOMPARE(rig->backend.requests(kTicket).last().json()->value("message").toString(), QStringLiteral("Again"));
  }

  void ticketFailures_data() {
    QTest::addColumn<int>("mode");  // 0 rate limit, 1 server error, 2 no answer, 3 ok false
    QTest::addColumn<QString>("text");
    QTest::newRow("429") << 0 << "Too many requests — please try again later.";
    QTest::newRow("500") << 1 << "Could not send — please try again.";
    QTest::newRow("no answer") << 2 << "Could not send — please try again.";
    QTest::newRow("ok false") << 3 << "Could not send — please try again.";
  }
  void ticketFailures() {
    QFETCH(int, mode);
    QFETCH(QString, text);
    // A limit of 0 makes the very first ticket one too many, so the backend itself gives the
    // rate-limit answer and no fault is needed.
    if (mode == 0)
      rig->suite().insert("ticket_limit", 0);
    if (mode == 1)
      rig->backend.setFault(kTicket, BackendFault::answer(500, QJsonObject{{"error", "down"}}));
    if (mode == 2)
      rig->backend.setRefuseConnections(true);
    // Status 200 alone is no success: the body says ok false, and the page must ask the user to
    // try again.
    if (mode == 3)
      rig->backend.setFault(kTicket, BackendFault::answer(200, QJsonObject{{"ok", false}}));
    ZuliHelpPageState page;
    QCOMPARE(QCoro::waitFor(page.contact("", "98450 12345", "Help")), text);
  }

  void theSuiteTextsFollowTheLanguage() {
    i18n::appLang().set(QStringLiteral("hi"));
    ZuliHelpPageState page;
    rig->backend.setRefuseConnections(true);
    page.setQuestion("q");
    QCoro::waitFor(page.sendQuestion());
    QCOMPARE(*page.chatList()->at(0).answer, zuli_link_text::rt("No internet — showing the help saved on this device."));
    // Comparing with rt() alone would also pass if it handed the English text back. The Hindi
    // beginning shows that it was translated.
    QVERIFY(page.chatList()->at(0).answer->startsWith(QStringLiteral("इंटरनेट")));
    i18n::appLang().set(QStringLiteral("en"));
  }

  void theHelpCenterOpensInTheBrowser() {
    ZuliHelpPageState page;
    QVERIFY(QCoro::waitFor(page.openHelpCenter()));
    // The address is built from the backend in use, so it follows the rig's own base URL. The
    // recording opener set in init() takes it in place of a browser.
    QCOMPARE(opener.opened, QList<QUrl>{QUrl(rig->backend.baseUrl() + "/help/")});
  }

private:
  std::unique_ptr<ZuliRig> rig;
  // Lives as long as the test object, unlike the rig, which is made anew for each test; init()
  // only makes it current again.
  RecordingUrlOpener opener;
};

// The page's state and lists are tested without any window, so no GUI application is created.
QTEST_GUILESS_MAIN(TestZuliHelp)
#include "test_zuli_help.moc"
