// Anchor of the window-layer library; its parts live in the gtk_*/wk_* files beside it.
namespace vardik_platform {
int platform_layer_anchor = 0;
}
