import QtQuick
import QtQuick.Layouts
import Tillora

// Test-only: texts a screen reader reads (the shared text pieces, a button's label,
// a field's label and hint, a section title in capitals, an emoji beside a name) and
// one it cannot (a plain text, keyed "nameless").
Column {
    width: 400
    HudText { text: "Change to give: ₹77.00" }
    GlowText { text: "₹523.00" }
    HudButton { iconName: "payments"; text: "Pay" }
    HudField { width: 400; label: "Code"; placeholderText: "6 digits" }
    SectionCard { width: 400; title: "Stock"; icon: "inventory_2" }
    HudText { text: "🛟 Help"; Accessible.name: "Help" }
    HudIcon { name: "storefront" }
    Text { text: "·" }
    Text { objectName: "nameless"; text: "Scan an item to start the bill" }
}
