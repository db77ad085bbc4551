import QtQuick

// A picture blurred by blurX and blurY pixels and turned grey by the luminance matrix (bwMatrix:
// 0.2225, 0.7169, 0.0606). Where the renderer has no shaders (the software one) the plain picture shows.
Item {
    id: root

    property alias source: picture.source
    property alias status: picture.status
    property real blurX: 30
    property real blurY: 10
    property bool filtered: true

    Image {
        id: picture
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: !root.filtered || effect.status === ShaderEffect.Error
    }
    ShaderEffect {
        id: effect
        anchors.fill: parent
        visible: root.filtered && picture.status === Image.Ready
        property variant source: picture
        property vector2d reach: Qt.vector2d(root.blurX / Math.max(1, width), root.blurY / Math.max(1, height))
        fragmentShader: "qrc:/shaders/greyblur.frag.qsb"
    }
}
