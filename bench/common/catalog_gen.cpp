/*
 * Makes up a retail catalogue, the cache text that holds it and a mix of search queries to run on
 * it. products() draws names, prices and stock from fixed word lists and ranges; queries() then
 * cuts its searches out of those products, so most of them have something to find. Each of the two
 * runs its own generator from the seed it is given, so the same arguments give the same result.
 * That depends on the order and number of draws: adding, removing or moving one changes what
 * follows it. cacheText() draws nothing and only wraps the products in JSON.
 */
#include "catalog_gen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmath>

namespace catalog_gen {

namespace {

// What products() picks from for one kind of goods. The prices bound the MRP, tax is a percentage,
// and cold sets both the freeze flag and the cooling surcharge.
struct Category {
  const char* name;
  QStringList brands;
  QStringList items;
  QStringList sizes;
  QStringList variants;
  double priceLow;
  double priceHigh;
  double tax;
  bool cold;
};

// Reads the literals as UTF-8, which the Hindi names need.
QStringList L(std::initializer_list<const char*> words) {
  QStringList out;
  for (const char* w : words)
    out.append(QString::fromUtf8(w));
  return out;
}

const QList<Category>& categories() {
  // Built on the first call and kept, so references into it stay valid. Entries are picked by
  // index: adding or reordering one changes the catalogue a seed gives.
  static const QList<Category> all = {
      {"Staples",
       L({"Tata Sampann", "Aashirvaad", "Fortune", "India Gate", "Daawat", "Pillsbury", "24 Mantra", "Organic Tattva",
          "Rajdhani", "Patanjali", "Madhur", "Tata", "Shakti Bhog", "Kohinoor", "Annapurna", "Nature Fresh"}),
       L({"Toor Dal", "Moong Dal", "Chana Dal", "Urad Dal", "Masoor Dal", "Basmati Rice", "Sona Masoori Rice", "Ponni Rice",
          "Chakki Atta", "Maida", "Besan", "Sooji", "Rava", "Poha", "Sugar", "Jaggery", "Iodised Salt", "Rajma",
          "Kabuli Chana", "Sabudana", "Multigrain Atta", "Brown Rice", "Kolam Rice", "Moong Dal Chilka"}),
       L({"500g", "1kg", "2kg", "5kg", "10kg", "25kg"}),
       L({"Premium", "Gold", "Classic", "Select", "Organic", "Unpolished", "Super", "Everyday", "Royal"}), 40, 1400, 5, false},
      {"Oils",
       L({"Fortune", "Saffola", "Dhara", "Gemini", "Sundrop", "Engine", "Amul", "Gowardhan", "Parachute", "Gold Winner",
          "Freedom", "Emami Healthy & Tasty", "Patanjali", "Nature Fresh", "Ruchi Gold"}),
       L({"Sunflower Oil", "Mustard Oil", "Groundnut Oil", "Rice Bran Oil", "Soyabean Oil", "Desi Ghee", "Coconut Oil",
          "Cow Ghee", "Vanaspati", "Til Oil", "Olive Oil", "Blended Oil"}),
       L({"500ml", "1L", "2L", "5L", "15L", "200ml"}),
       L({"Kachi Ghani", "Double Filtered", "Refined", "Lite", "Gold", "Pure", "Active", "Total"}), 60, 2600, 5, false},
      {"Dairy",
       L({"Amul", "Mother Dairy", "Nandini", "Heritage", "Gowardhan", "Britannia", "Milky Mist", "Aavin", "Govind",
          "Chitale", "Parag", "Verka"}),
       L({"Toned Milk", "Full Cream Milk", "Butter", "Paneer", "Dahi", "Cheese Slices", "Lassi", "Buttermilk",
          "Fresh Cream", "Shrikhand", "Mishti Doi", "Cheese Spread", "Flavoured Milk", "Curd"}),
       L({"200ml", "500ml", "1L", "100g", "200g", "400g", "1kg"}),
       L({"Taaza", "Gold", "Slim", "Masti", "Pro", "Malai", "Kesar", "Elaichi", "Mango"}), 12, 620, 5, true},
      {"Snacks",
       L({"Haldiram's", "Bikaji", "Balaji", "Lay's", "Bingo", "Uncle Chips", "Bikanervala", "Prabhuji", "Chitale",
          "Garden", "Kurkure", "Too Yumm"}),
       L({"Aloo Bhujia", "Moong Dal Namkeen", "Khatta Meetha", "Potato Chips", "Banana Chips", "Ratlami Sev", "Mixture",
          "Masala Munch", "Navratan Mix", "Chakli", "Soan Papdi", "Gulab Jamun", "Rasgulla", "Chana Jor Garam",
          "Peanuts Masala", "Bhel Mix", "Murukku", "Shakarpara"}),
       L({"40g", "80g", "150g", "200g", "400g", "1kg"}),
       L({"Classic Salted", "Magic Masala", "Tangy Tomato", "Cream & Onion", "Pudina", "Chatpata", "Hing Jeera",
          "Kerala Style"}), 10, 450, 12, false},
      {"Biscuits",
       L({"Parle", "Britannia", "Sunfeast", "Priyagold", "McVitie's", "Unibic", "Anmol", "Cremica", "Bisk Farm"}),
       L({"Glucose Biscuits", "Cream Biscuits", "Marie", "Digestive", "Cookies", "Rusk", "Cashew Cookies", "Bourbon",
          "Milk Bikis", "Krackjack", "Good Day", "Nice Time", "Hide & Seek", "Jim Jam", "50-50", "Monaco"}),
       L({"75g", "100g", "150g", "200g", "250g", "400g", "800g", "1kg"}),
       L({"Gold", "Elaichi", "Choco", "Butter", "Nutri", "Sugar Free", "Family Pack", "Value Pack"}), 5, 220, 18, false},
      {"Beverages",
       L({"Tata Tea", "Red Label", "Taj Mahal", "Wagh Bakri", "Society", "Nescafe", "Bru", "Coca-Cola", "Thums Up",
          "Frooti", "Maaza", "Bournvita", "Horlicks", "Complan", "Real", "Paper Boat", "Sprite", "Limca", "Girnar"}),
       L({"Tea", "Green Tea", "Instant Coffee", "Filter Coffee", "Cold Drink", "Mango Drink", "Energy Drink", "Soda",
          "Health Drink", "Masala Chai", "Leaf Tea", "Dust Tea", "Fruit Juice", "Aam Panna", "Jaljeera"}),
       L({"100g", "250g", "500g", "1kg", "250ml", "600ml", "750ml", "1.25L", "2L"}),
       L({"Gold", "Premium", "Elaichi", "Masala", "Classic", "Strong", "Lite", "Original", "Tulsi"}), 10, 650, 18, false},
      {"Masala",
       L({"MDH", "Everest", "Catch", "Badshah", "Aachi", "Eastern", "MTR", "Suhana", "Ramdev", "Sakthi", "Keya",
          "Pushp"}),
       L({"Haldi Powder", "Mirch Powder", "Dhaniya Powder", "Garam Masala", "Jeera", "Chole Masala", "Pav Bhaji Masala",
          "Sambar Masala", "Kitchen King", "Hing", "Rasam Powder", "Chaat Masala", "Kasuri Methi", "Biryani Masala",
          "Kashmiri Lal Mirch", "Meat Masala", "Sabzi Masala", "Ajwain", "Rai", "Elaichi"}),
       L({"50g", "100g", "200g", "500g", "1kg"}),
       L({"Deggi", "Kashmiri", "Shahi", "Tikha Lal", "Royal", "Pure", "Extra Hot"}), 15, 480, 5, false},
      {"Personal Care",
       L({"Lux", "Lifebuoy", "Dettol", "Santoor", "Cinthol", "Medimix", "Colgate", "Pepsodent", "Dabur", "Patanjali",
          "Clinic Plus", "Parachute", "Himalaya", "Ponds", "Nivea", "Vicco", "Boroplus", "Close Up", "Sensodyne"}),
       L({"Bath Soap", "Shampoo", "Toothpaste", "Hair Oil", "Face Wash", "Talcum Powder", "Body Lotion", "Toothbrush",
          "Handwash", "Cold Cream", "Amla Hair Oil", "Ayurvedic Soap", "Herbal Toothpaste", "Shaving Cream"}),
       L({"75g", "100g", "125g", "150g x 4", "100ml", "180ml", "340ml", "650ml", "200g"}),
       L({"Original", "Sandal", "Neem", "Aloe Vera", "Total", "Strong Teeth", "Anti Dandruff", "Rose", "Lemon",
          "Sensitive"}), 10, 520, 18, false},
      {"Household",
       L({"Surf Excel", "Tide", "Ariel", "Rin", "Wheel", "Ghadi", "Vim", "Pril", "Lizol", "Harpic", "Cycle",
          "Good Knight", "Mortein", "Exo", "Colin", "Odonil", "Scotch-Brite", "Ship"}),
       L({"Detergent Powder", "Detergent Bar", "Dishwash Bar", "Dishwash Liquid", "Floor Cleaner", "Toilet Cleaner",
          "Agarbatti", "Mosquito Coil", "Matchbox", "Glass Cleaner", "Scrub Pad", "Air Freshener", "Liquid Detergent",
          "Naphthalene Balls"}),
       L({"1 pc", "3 pcs", "200g", "500g", "1kg", "2kg", "4kg", "500ml", "1L", "2L"}),
       L({"Easy Wash", "Matic", "Lemon", "Power", "Citrus", "Jasmine", "Chandan", "Original", "Refill", "Pouch"}), 10, 980, 18,
       false},
      {"Frozen",
       L({"Kwality Walls", "Amul", "Vadilal", "Havmor", "Safal", "McCain", "Baskin Robbins", "Arun", "Hangyo"}),
       L({"Ice Cream Cone", "Kulfi", "Vanilla Ice Cream Tub", "Frozen Peas", "Aloo Tikki", "Veg Nuggets",
          "Chocolate Ice Cream", "Butterscotch Tub", "Mango Dolly", "Sweet Corn", "French Fries", "Malai Kulfi"}),
       L({"50ml", "100ml", "500ml", "700ml", "1L", "200g", "500g", "1kg"}),
       L({"Cornetto", "Feast", "Rajbhog", "Kesar Pista", "Family Pack", "Crunchy", "Classic"}), 10, 450, 18, true},
  };
  return all;
}

// Shop-floor Hindi names (the brand stays in Latin letters on most packs).
const QStringList& hindiItems() {
  static const QStringList items = L({"हल्दी पाउडर", "लाल मिर्च", "अरहर दाल", "चना दाल", "मूंग दाल", "बेसन", "आटा",
                                      "चीनी", "नमक", "सरसों तेल", "देसी घी", "नमकीन", "भुजिया", "अगरबत्ती", "साबुन",
                                      "चाय पत्ती", "गरम मसाला", "जीरा", "धनिया पाउडर", "सूजी", "पोहा", "गुड़",
                                      "सोन पापड़ी", "रसगुल्ला", "कपूर", "दलिया"});
  return items;
}

// Money goes into the JSON as text with two decimals: 5 becomes "5.00".
QString money2(double x) {
  return QString::number(std::round(x * 100) / 100, 'f', 2);
}

// Keeps the first ASCII letters and skips digits, spaces and other scripts: "24 Mantra" with 3
// letters gives "MAN", "500g" gives "G". The fallback keeps this part of the SKU from being empty.
QString abbreviation(const QString& s, int letters) {
  QString out;
  for (QChar c : s)
    if (c.isLetter() && c.unicode() < 128 && out.size() < letters)
      out += c.toUpper();
  return out.isEmpty() ? QStringLiteral("GEN") : out;
}

// The first character of each word if it is an ASCII letter or digit: "Toor Dal" gives "TD". A
// Hindi name has none and gives "X". Skipping empty parts is what makes w[0] valid.
QString initials(const QString& s) {
  QString out;
  for (const QString& w : s.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    if (w[0].unicode() < 128 && w[0].isLetterOrNumber())
      out += w[0].toUpper();
  return out.isEmpty() ? QStringLiteral("X") : out;
}

}  // namespace

// Appends the check digit; the input must be exactly twelve digits. They are weighted 1 and 3 in
// turn, and the digit lifts the sum to a multiple of ten. For 890000020264 the sum is 8 + 27 + 6 +
// 6 + 6 + 12 = 65, so the digit is 5. The outer % 10 turns the 10 of an already even multiple into
// 0.
QString ean13(const QString& twelve) {
  int sum = 0;
  for (int i = 0; i < 12; ++i)
    sum += (twelve[i].unicode() - '0') * (i % 2 ? 3 : 1);
  return twelve + QChar(u'0' + (10 - sum % 10) % 10);
}

// Product i has the id i and sits at index i - 1, which the free-gift lookup further down relies
// on.
QList<QJsonObject> products(int count, quint32 seed) {
  QRandomGenerator rng(seed);
  const auto pick = [&rng](const QStringList& l) -> const QString& { return l[int(rng.bounded(quint32(l.size())))]; };
  // The draw is 0 to 99, so percent is the share out of 100.
  const auto chance = [&rng](int percent) { return int(rng.bounded(100u)) < percent; };
  const auto& cats = categories();

  QList<QJsonObject> out;
  out.reserve(count);
  for (int i = 1; i <= count; ++i) {
    const Category& cat = cats[int(rng.bounded(quint32(cats.size())))];
    // Loose goods have no brand, size, barcode or MRP and are sold by the kilogram. For other
    // categories the && stops before chance(), so no draw is used up.
    const bool loose = cat.name == QLatin1String("Staples") && chance(12);
    const bool hindi = !loose && chance(8);
    QString brand = loose ? QString() : pick(cat.brands);
    // The Hindi items are one list for all categories, so such a name need not suit the category,
    // brand or size it is given.
    const QString item = hindi ? pick(hindiItems()) : pick(cat.items);
    const QString size = loose ? QString() : pick(cat.sizes);
    QStringList words;
    if (!brand.isEmpty())
      words << brand;
    if (!loose && chance(45))
      words << pick(cat.variants);
    words << item;
    if (loose)
      words << QStringLiteral("Loose");
    else
      words << size;
    // Pack sizes run from 2 to 6.
    if (chance(4))
      words << QStringLiteral("(Pack of %1)").arg(2 + rng.bounded(5u));
    const QString name = words.join(QLatin1Char(' '));

    // A whole number within the category's range. The selling price is 80 to 100 per cent of it,
    // rounded, and so never above it; the cost is 78 to 93 per cent of the selling price. A price
    // of 90 gives a cost between 70.20 and 83.70.
    const double mrp = std::round(cat.priceLow + rng.generateDouble() * (cat.priceHigh - cat.priceLow));
    const double price = std::max(1.0, std::round(mrp * (0.8 + 0.2 * rng.generateDouble())));
    const double cost = std::round(price * (0.78 + 0.15 * rng.generateDouble()) * 100) / 100;

    QJsonObject p;
    p.insert(QStringLiteral("id"), i);
    p.insert(QStringLiteral("name"), name);
    // A missing brand is a JSON null, not an empty text.
    p.insert(QStringLiteral("brand"), brand.isEmpty() ? QJsonValue() : QJsonValue(brand));
    const QString sizeTag = abbreviation(size.isEmpty() ? QStringLiteral("KG") : size, 4);
    // The id in base 36 ends the SKU and makes it unique even where the other parts agree. A 500g
    // Tata Sampann Toor Dal with id 1000 gets TAT-TD-G-RS.
    p.insert(QStringLiteral("sku"), QStringLiteral("%1-%2-%3-%4")
                                        .arg(abbreviation(brand.isEmpty() ? QStringLiteral("Loose") : brand, 3),
                                             initials(item), sizeTag, QString::number(i, 36).toUpper()));
    // India's GS1 prefix 890; unique per product (7919 is coprime to 10^9).
    const qint64 body = (qint64(i) * 7919 + 12345) % 1000000000;
    // Padding to nine digits after the 890 gives ean13() its twelve. Product 1 has the body 7919 +
    // 12345 = 20264, written 000020264.
    p.insert(QStringLiteral("barcode"),
             loose ? QJsonValue() : QJsonValue(ean13(QStringLiteral("890%1").arg(body, 9, 10, QLatin1Char('0')))));
    p.insert(QStringLiteral("category"), QString::fromLatin1(cat.name));
    p.insert(QStringLiteral("unit"), loose ? QStringLiteral("kg") : QStringLiteral("pcs"));
    p.insert(QStringLiteral("selling_price"), money2(price));
    // Loose goods show no MRP, although the one drawn above still set their price.
    p.insert(QStringLiteral("mrp"), loose ? QStringLiteral("0.00") : money2(mrp));
    p.insert(QStringLiteral("purchase_price"), money2(cost));
    // From -8 to 111, so some products are oversold.
    const int stock = int(rng.bounded(120u)) - 8;
    // Loose goods are counted in kilograms, sent as decimal texts.
    p.insert(QStringLiteral("stock"), loose ? QJsonValue(QString::number(stock + rng.bounded(1000u) / 1000.0, 'f', 3))
                                            : QJsonValue(stock));
    // Tests the whole number drawn, before loose goods get their fraction: a loose stock of 4.900
    // is still low.
    p.insert(QStringLiteral("low_stock"), stock < 5);
    // Only a product with no stock on the shelf draws a backstock, 0 to 19; the others have 0.
    p.insert(QStringLiteral("backstock_qty"), stock <= 0 ? int(rng.bounded(20u)) : 0);
    // One roll sets both fields so that they agree: 0 and 1 are expired with -2 and -1 days, 2 to
    // 5 are near expiry with 0 to 3 days, and the rest have null in both.
    const int expiryRoll = int(rng.bounded(100u));
    p.insert(QStringLiteral("expiry_status"), expiryRoll < 2   ? QJsonValue(QStringLiteral("expired"))
                                              : expiryRoll < 6 ? QJsonValue(QStringLiteral("near_expiry"))
                                                               : QJsonValue());
    p.insert(QStringLiteral("expiry_days"), expiryRoll < 6 ? QJsonValue(int(expiryRoll) - 2) : QJsonValue());
    p.insert(QStringLiteral("tax_rate"), money2(cat.tax));
    p.insert(QStringLiteral("is_freeze_item"), cat.cold);
    p.insert(QStringLiteral("cooling_surcharge_pct"), cat.cold ? QStringLiteral("5.00") : QStringLiteral("0.00"));

    QJsonArray tiers;
    // One product in ten or so has a lower price from 6 pieces, and half of those a second one
    // from 12. At a price of 100 these are 97.00 and 94.00.
    if (chance(10)) {
      tiers.append(QJsonObject{{QStringLiteral("min_qty"), 6}, {QStringLiteral("price"), money2(price * 0.97)}});
      if (chance(50))
        tiers.append(QJsonObject{{QStringLiteral("min_qty"), 12}, {QStringLiteral("price"), money2(price * 0.94)}});
    }
    p.insert(QStringLiteral("qty_prices"), tiers);
    QJsonArray rules;
    if (chance(8)) {
      if (chance(50)) {
        // A flat discount of 2 to 9 per cent.
        rules.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("flat_pct")},
                                 {QStringLiteral("pct"), money2(2 + rng.bounded(8u))},
                                 {QStringLiteral("amt"), QStringLiteral("0.00")}});
      } else {
        // The slabs join without a gap: 1 to 2 pieces take 1.00 off, 3 or more take 5 per cent
        // off. The null max_qty leaves the last one open.
        QJsonArray slabs;
        slabs.append(QJsonObject{{QStringLiteral("min_qty"), 1}, {QStringLiteral("max_qty"), 2},
                                 {QStringLiteral("disc_pct"), QStringLiteral("0.00")}, {QStringLiteral("disc_amt"), money2(1)}});
        slabs.append(QJsonObject{{QStringLiteral("min_qty"), 3}, {QStringLiteral("max_qty"), QJsonValue()},
                                 {QStringLiteral("disc_pct"), money2(5)}, {QStringLiteral("disc_amt"), QStringLiteral("0.00")}});
        rules.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("qty_slab")}, {QStringLiteral("slabs"), slabs}});
      }
    }
    p.insert(QStringLiteral("sale_rules"), rules);
    QJsonArray schemes;
    // The gift is drawn from ids 1 to i - 1, as only those products are in out by now. The test on
    // i must stay first: it keeps the range from being empty for product 1.
    if (i > 10 && chance(3)) {
      const int freeId = 1 + int(rng.bounded(quint32(i - 1)));
      schemes.append(QJsonObject{{QStringLiteral("free_product_id"), freeId},
                                 {QStringLiteral("free_product_name"), out[freeId - 1].value(QStringLiteral("name"))},
                                 {QStringLiteral("free_product_mrp"), out[freeId - 1].value(QStringLiteral("mrp"))},
                                 {QStringLiteral("free_product_cost"), out[freeId - 1].value(QStringLiteral("purchase_price"))},
                                 {QStringLiteral("scheme_name"), QStringLiteral("Free gift with %1").arg(name)}});
    }
    p.insert(QStringLiteral("schemes"), schemes);
    out.append(p);
  }
  return out;
}

// The products must not be empty if any query is wanted, since each round picks one. Rounds that
// give nothing usable are drawn again, so the list ends with exactly count queries, possibly with
// repeats.
QStringList queries(const QList<QJsonObject>& products, int count, quint32 seed) {
  QRandomGenerator rng(seed);
  const QRegularExpression space(QStringLiteral("\\s+"));
  const auto begun = [&rng](const QString& w) {
    // Cashiers often type only the start of a word.
    if (w.size() <= 3 || rng.bounded(100u) < 55)
      return w;
    return w.left(3 + int(rng.bounded(quint32(w.size() - 2))));
  };
  const QStringList typos = L({"xqz", "qwerty", "zzkl", "mnbv"});
  QStringList out;
  while (out.size() < count) {
    const QJsonObject& p = products[int(rng.bounded(quint32(products.size())))];
    // Out of 100 rolls, 5 are for a barcode, 4 for a SKU, 3 for a typo, 8 for two letters and 80
    // for words from a name.
    const int roll = int(rng.bounded(100u));
    QString q;
    if (roll < 5) {
      const QString barcode = p.value(QStringLiteral("barcode")).toString();
      // Loose goods have no barcode; a new product and a new roll are drawn, so barcodes end up
      // slightly below their share.
      if (barcode.isEmpty())
        continue;
      // Half are the whole code, as a scanner would send it, and half its first 6 to 11 digits.
      q = rng.bounded(2u) ? barcode : barcode.left(6 + int(rng.bounded(6u)));
    } else if (roll < 9) {
      const QString sku = p.value(QStringLiteral("sku")).toString();
      q = rng.bounded(2u) ? sku : sku.toLower();
    } else if (roll < 12) {
      // No generated name contains any of these typos, while the second word is a real one. A
      // search that wants every word therefore gets a common word next to one that names cannot
      // match.
      q = typos[int(rng.bounded(quint32(typos.size())))] + QLatin1Char(' ') +
          p.value(QStringLiteral("name")).toString().split(space).last();
    } else if (roll < 20) {
      // The first two letters: the till searches from the second keystroke on.
      const QStringList words = p.value(QStringLiteral("name")).toString().split(space, Qt::SkipEmptyParts);
      // A one-character word such as "&" gives too short a query, which the length test at the end
      // of the loop drops.
      q = words[int(rng.bounded(quint32(words.size())))].left(2).toLower();
    } else {
      const QStringList words = p.value(QStringLiteral("name")).toString().split(space, Qt::SkipEmptyParts);
      // Of the 80 rolls left, 26 take one word, 30 two, 17 three and 7 four; a shorter name gives
      // the words it has.
      const int want = roll < 46 ? 1 : roll < 76 ? 2 : roll < 93 ? 3 : 4;
      const int n = std::min<int>(want, int(words.size()));
      // The words are neighbours in the name. With five words and n = 2 the start is 0 to 3, so
      // from + k stays in range.
      const int from = int(rng.bounded(quint32(words.size() - n + 1)));
      QStringList picked;
      for (int k = 0; k < n; ++k)
        picked << begun(words[from + k]);
      if (n > 1 && rng.bounded(100u) < 25)
        std::swap(picked.first(), picked.last());  // words in another order
      q = picked.join(QLatin1Char(' '));
      // The rest keep the capitals of the name, so the searches' own lower-casing is exercised
      // too.
      if (rng.bounded(100u) < 70)
        q = q.toLower();
    }
    // Both reference searches return nothing for fewer than two characters, so such a query would
    // measure no work.
    if (q.trimmed().size() >= 2)
      out.append(q);
  }
  return out;
}

// The time stamp is fixed, so the same scope and products give the same text on each run, and
// sizes measured on it can be compared.
QString cacheText(const QString& scope, const QList<QJsonObject>& products) {
  QJsonArray list;
  for (const QJsonObject& p : products)
    list.append(p);
  QJsonObject cache{{QStringLiteral("scope"), scope},
                    {QStringLiteral("at"), QStringLiteral("2026-01-15T09:30:00.000")},
                    {QStringLiteral("products"), list}};
  return QString::fromUtf8(QJsonDocument(cache).toJson(QJsonDocument::Compact));
}

}  // namespace catalog_gen
