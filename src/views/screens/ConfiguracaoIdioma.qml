import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Views

// The preferred language of the content.
ScreenPage {
    id: page
    objectName: "ConfiguracaoIdioma"

    controller: ConfiguracaoIdiomaController {
        id: ctl
        screenData: page.screenData
        onClearFieldFocus: page.forceActiveFocus()
    }

    header: TitleBar {
        title: "Idioma Preferencial"
        leftContent: [
            BackControl { onClicked: ctl.executaPassos("V") }
        ]
    }

    ConfiguracaoListaConteudo {
        anchors.fill: parent
        ctl: ctl
        explicacao: "Escolha o idioma em que prefere ver o conteúdo das produtoras."
    }
}
