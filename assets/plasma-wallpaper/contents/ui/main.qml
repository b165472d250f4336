// Orbiclock's live wallpaper for Plasma: draws one monitor of the live wallpaper file that Orbiclock's
// desktop process rewrites every minute. Everything about the clocks (where the night lies, each
// label's text, colour and tooltip) is in that file; this only draws it.
import QtQuick 2.15
import QtQuick.Controls 2.15 as Controls
import QtQuick.Window 2.15

Item {
    id: root

    // The containment gives the wallpaper its configuration; the path is set by Orbiclock.
    readonly property string modelFile: wallpaper.configuration.ModelFile || ""
    property var monitor: null      // this screen's entry of the file's "monitors"
    property string shownText: ""   // the file's text last drawn: an unchanged file is not redrawn
    property int retries: 0

    // The page's colour, until the first file is read.
    Rectangle {
        anchors.fill: parent
        color: root.monitor ? root.monitor.background : "#141b5a"
    }

    function fileUrl(path) {
        return path.indexOf("file://") === 0 ? path : "file://" + encodeURI(path)
    }

    // The file's monitor this screen is: the same output name, else the same place in the layout,
    // else the first one.
    function pickMonitor(monitors) {
        if (!monitors || monitors.length === 0)
            return null
        var i
        for (i = 0; i < monitors.length; ++i) {
            if (monitors[i].name && monitors[i].name === Screen.name)
                return monitors[i]
        }
        for (i = 0; i < monitors.length; ++i) {
            if (monitors[i].x === Screen.virtualX && monitors[i].y === Screen.virtualY)
                return monitors[i]
        }
        return monitors[0]
    }

    // Items are replaced only when the list changes its shape (another count, other images): each
    // minute then only moves the sliding layers and changes texts, and no image is read again.
    function sameShape(a, b) {
        if (!a || !b || a.length !== b.length)
            return false
        for (var i = 0; i < a.length; ++i) {
            if ((a[i].image || "") !== (b[i].image || "") || (a[i].label === undefined) !== (b[i].label === undefined))
                return false
        }
        return true
    }

    function show(text) {
        var data
        try {
            data = JSON.parse(text)
        } catch (error) {
            console.warn("Orbiclock: " + root.modelFile + " is not JSON: " + error)
            return false
        }
        if (data.format !== "orbiclock-live-wallpaper" || data.version !== 1) {
            console.warn("Orbiclock: " + root.modelFile + " is not a live wallpaper file of version 1")
            return false
        }
        var chosen = pickMonitor(data.monitors)
        if (!chosen)
            return false
        var old = root.monitor
        root.monitor = chosen
        // The update rewrites the day and night layers under the same names (after midnight, when the
        // offset changes; both on the hour): the images are read again in the first minutes of each hour.
        var minuteOfHour = String(data.minute).slice(-2)
        var freshImages = minuteOfHour === "00" || minuteOfHour === "01"
        if (old && !freshImages && sameShape(old.items, chosen.items)) {
            for (var i = 0; i < chosen.items.length; ++i)
                items.itemAt(i).entry = chosen.items[i]
        } else {
            items.model = chosen.items
        }
        root.shownText = text
        // Whether the file is of this minute: the desktop process writes it just after the boundary.
        return data.minute === Qt.formatTime(new Date(), "hh:mm")
    }

    // Reads the file; a file not yet of this minute (or missing) is read again a little later.
    function reload() {
        if (root.modelFile === "")
            return
        var request = new XMLHttpRequest()
        request.onreadystatechange = function () {
            if (request.readyState !== XMLHttpRequest.DONE)
                return
            var current = false
            if (request.responseText && request.responseText.length > 0)
                current = request.responseText === root.shownText ? false : show(request.responseText)
            if (current || root.retries >= 10) {
                root.retries = 0
                armMinute()
            } else {
                root.retries += 1
                minuteTimer.interval = 2000
                minuteTimer.restart()
            }
        }
        request.open("GET", fileUrl(root.modelFile))
        request.send()
    }

    // A second after the next minute boundary: the desktop process renews on the boundary.
    function armMinute() {
        var now = new Date()
        minuteTimer.interval = 60000 - (now.getSeconds() * 1000 + now.getMilliseconds()) + 1000
        minuteTimer.restart()
    }

    Timer {
        id: minuteTimer
        repeat: false
        onTriggered: root.reload()
    }

    onModelFileChanged: reload()
    Component.onCompleted: reload()

    // Drawn at the file's logical size and stretched to the wallpaper's, which is the same on a screen
    // the desktop process measured.
    Item {
        id: canvas
        width: root.monitor ? root.monitor.width : root.width
        height: root.monitor ? root.monitor.height : root.height
        transform: Scale {
            xScale: canvas.width > 0 ? root.width / canvas.width : 1
            yScale: canvas.height > 0 ? root.height / canvas.height : 1
        }

        Repeater {
            id: items
            delegate: Item {
                id: item
                property var entry: modelData
                readonly property bool isImage: entry.image !== undefined
                x: entry.x
                y: entry.y

                Image {
                    visible: item.isImage
                    source: item.isImage ? root.fileUrl(item.entry.image) : ""
                    width: item.isImage ? item.entry.width : 0
                    height: item.isImage ? item.entry.height : 0
                    fillMode: Image.Stretch
                    smooth: true
                    cache: false
                }

                // A clock's label as the page lays it out: the marker standing on the first line's
                // baseline, a space, the first line; further lines below, each wrapping at the element's
                // 100 pixels unless marked unbroken. Text 9 pixels high, sans-serif.
                Item {
                    id: label
                    visible: !item.isImage
                    readonly property bool hasMarker: !item.isImage && item.entry.marker !== undefined
                                                      && item.entry.marker !== ""
                    readonly property string tooltip: item.isImage ? "" : (item.entry.tooltip || "")
                    width: 100
                    height: lines.height

                    FontMetrics {
                        id: metrics
                        font.family: "sans-serif"
                        font.pixelSize: 9
                        font.bold: item.entry.bold === true
                    }

                    Column {
                        id: lines
                        Repeater {
                            model: item.isImage ? [] : item.entry.label
                            Text {
                                readonly property bool unbroken: item.entry.unbroken !== undefined
                                                                 && item.entry.unbroken[index] === true
                                text: modelData
                                textFormat: Text.PlainText
                                font: metrics.font
                                color: item.entry.colour
                                leftPadding: index === 0 && label.hasMarker ? 8 + metrics.advanceWidth(" ") : 0
                                width: unbroken ? implicitWidth : 100
                                wrapMode: unbroken ? Text.NoWrap : Text.Wrap
                            }
                        }
                    }

                    Image {
                        visible: label.hasMarker
                        source: label.hasMarker ? root.fileUrl(item.entry.marker) : ""
                        y: Math.round(metrics.ascent) - 8
                        width: 8
                        height: 8

                        // Plasma hands the wallpaper the pointer where nothing of the desktop's lies above.
                        MouseArea {
                            id: hover
                            anchors.fill: parent
                            hoverEnabled: label.tooltip !== ""
                            acceptedButtons: Qt.NoButton
                        }
                        Controls.ToolTip.visible: hover.containsMouse
                        Controls.ToolTip.text: label.tooltip
                        Controls.ToolTip.delay: 300
                    }
                }
            }
        }
    }
}
