import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Views

// The preferred language of the content.
ScreenPage {
    id: page
    objectName: "ConfiguracaoIdioma"

    firstFocus: body.list
    title: "Idioma Preferencial"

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
        id: body
        anchors.fill: parent
        listName: "Idiomas"
        ctl: ctl
        explicacao: "Escolha o idioma em que prefere ver o conteúdo das produtoras."
    }
}
