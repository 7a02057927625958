# The source folders' layers, for the include and link checks (sourced, not run):
#   ui -> app -> hosts, integration -> engine -> platform
# A folder may use only the folders of a lower rank, and itself.
layer_folders="platform engine hosts integration app ui"

# The rank of the folder $1; -1 for a folder that is no layer.
rank() {
  case "$1" in
    platform) echo 0 ;;
    engine) echo 1 ;;
    hosts | integration) echo 2 ;;
    app) echo 3 ;;
    ui) echo 4 ;;
    *) echo -1 ;;
  esac
}
