import QtQuick
import Quorvane.Chat

// The signed-in user's direct message: right-aligned, blue border, with its tick.
ChatBubbleBase {
    mine: true
}
