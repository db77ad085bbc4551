import QtQuick
import MerovanTV.Components

// The wizard's picture imgSplash: its background with the logo over it.
Item {
    objectName: "imgSplash"
    clip: true

    Image {
        anchors.fill: parent
        source: AppImages.imgAssistenteBackground
        fillMode: Image.PreserveAspectCrop
    }
    Image {
        anchors.centerIn: parent
        width: Math.min(parent.width * 0.7, 320)
        height: parent.height * 0.6
        source: AppImages.imgAssistenteLogo
        fillMode: Image.PreserveAspectFit
    }
}
